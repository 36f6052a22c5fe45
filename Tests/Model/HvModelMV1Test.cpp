// MV1 files: models saved with every packing option and read back equal per
// field within a quantisation step, also the models of every loader with
// each save type and a model large enough to be read in slices on helper
// threads, the written layout checked by a reader of its own, the number
// codes, saves that cannot be made, and damaged files refused without a leak.
#include "HvModelTestSupport.h"
#include "HvTestModelFiles.h"

#include "HvArchive_.h"
#include "HvModelMV1.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The image of an MV1 file: magic, then the unpacked bytes from offset 4.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& file)
{
    int64_t size = Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, nullptr, 1u << 30);
    std::vector<uint8_t> image(static_cast<size_t>(size) + 4);
    Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, image.data() + 4, static_cast<uint64_t>(size));
    std::memcpy(image.data(), "MV11", 4);
    return image;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& image)
{
    uint32_t size = Archive_EncodeLZ(image.data() + 4, static_cast<uint32_t>(image.size() - 4), nullptr);
    std::vector<uint8_t> file(size + 4);
    std::memcpy(file.data(), "MV11", 4);
    Archive_EncodeLZ(image.data() + 4, static_cast<uint32_t>(image.size() - 4), file.data() + 4);
    return file;
}

template <typename T> T Get(const std::vector<uint8_t>& image, size_t offset)
{
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

template <typename T> void Set(std::vector<uint8_t>& image, size_t offset, T value)
{
    std::memcpy(image.data() + offset, &value, sizeof value);
}

struct SaveCase {
    const char* Name;
    int Normal8, Position16, Weight8, KeyCompress;
};

const SaveCase SAVE_CASES[] = {
    {"raw", 0, 0, 0, 0},
    {"packed", 1, 1, 1, 1},
    {"mixed", 0, 1, 0, 1},
};

class MV1File : public ModelLibrary {
protected:
    std::wstring Path = TempPath(L"harvo-mv1-test.mv1");
    void TearDown() override
    {
        DeleteFileW(Path.c_str());
        ModelLibrary::TearDown();
    }
    int Bar()
    {
        return Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    }
    // The bar with tangents (1, 0, 0) and binormals (0, 0, 1) on its first mesh.
    int BarWithTangents()
    {
        return Load([](MV1_READ_MODEL* m) {
            if (!BuildSkinnedBar(m, BarShape{})) return false;
            MV1_READ_MESH* mesh = m->FrameFirst->MeshFirst;
            mesh->Tangents = ChainArray<VEC3>(m, static_cast<size_t>(mesh->NormalNum));
            mesh->Binormals = ChainArray<VEC3>(m, static_cast<size_t>(mesh->NormalNum));
            for (int i = 0; i < mesh->NormalNum; i++) {
                mesh->Tangents[i] = VEC3{1, 0, 0};
                mesh->Binormals[i] = VEC3{0, 0, 1};
            }
            return true;
        });
    }
    std::vector<uint8_t> Save(int model, int saveType, const SaveCase& c)
    {
        EXPECT_EQ(MV1WriteMV1FileW(model, Path.c_str(), saveType, -1, 1, c.Normal8, c.Position16, c.Weight8, c.KeyCompress), 0);
        return ReadAll(Path);
    }
    int LoadBytes(const std::vector<uint8_t>& bytes)
    {
        return MV1LoadModelFromImage(bytes.data(), static_cast<int>(bytes.size()));
    }
    // One frame driven by one vector key set of three keys at 0, 0.5 and 1.
    int ThreeVectorKeys(int dataType, const std::vector<float>& values)
    {
        return Load([&](MV1_READ_MODEL* m) {
            MV1_ReadModel_AddFrame(m, "only", nullptr);
            MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(m, "keys");
            MV1_READ_ANIM* anim = AddAnim(m, set, 0, 1.0f);
            AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, dataType, {0.0f, 0.5f, 1.0f}, values);
            return true;
        });
    }
};

float PositionStep(const MV1_BASE_FRAME* f, const SaveCase& c)
{
    if (!c.Position16) return 1e-6f;
    float lo = 1e12f, hi = -1e12f;
    for (int p = 0; p < f->PositionNum; p++) {
        const VEC3& v = MV1_FramePosition(f, p)->Position;
        for (float x : {v.x, v.y, v.z}) {
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
    }
    return (hi - lo) / 60000.0f * 1.01f + 1e-6f;
}

void ExpectFramesEqual(const MV1_BASE_MODEL* a, const MV1_BASE_MODEL* b, const SaveCase& c)
{
    ASSERT_EQ(a->FrameNum, b->FrameNum);
    for (int i = 0; i < a->FrameNum; i++) {
        const MV1_BASE_FRAME* fa = &a->Frame[i];
        const MV1_BASE_FRAME* fb = &b->Frame[i];
        EXPECT_EQ(std::wstring(fa->NameW), std::wstring(fb->NameW));
        EXPECT_EQ(std::string(fa->Name), std::string(fb->Name));
        EXPECT_EQ(fa->Parent == nullptr ? -1 : fa->Parent->Index, fb->Parent == nullptr ? -1 : fb->Parent->Index);
        EXPECT_EQ(fa->Translate.x, fb->Translate.x);
        EXPECT_EQ(fa->TotalChildNum, fb->TotalChildNum);
        EXPECT_EQ(fa->TotalMeshNum, fb->TotalMeshNum);
        EXPECT_EQ(fa->ChangeMatrixInfo.WordIndex, fb->ChangeMatrixInfo.WordIndex);
        EXPECT_EQ(fa->ChangeMatrixInfo.FirstBit, fb->ChangeMatrixInfo.FirstBit);
        EXPECT_EQ(fa->SmoothingAngle, fb->SmoothingAngle);
        ASSERT_EQ(fa->PositionNum, fb->PositionNum);
        ASSERT_EQ(fa->MaxBoneBlendNum, fb->MaxBoneBlendNum);
        float step = PositionStep(fa, c);
        float weightStep = c.Weight8 ? 1.0f / 255 : 1.0f / 65535;
        for (int p = 0; p < fa->PositionNum; p++) {
            const MV1_MESH_POSITION* pa = MV1_FramePosition(fa, p);
            const MV1_MESH_POSITION* pb = MV1_FramePosition(fb, p);
            EXPECT_NEAR(pa->Position.x, pb->Position.x, step);
            EXPECT_NEAR(pa->Position.y, pb->Position.y, step);
            EXPECT_NEAR(pa->Position.z, pb->Position.z, step);
            const MV1_SKINBONE_BLEND* ba = MV1_PositionBlend(const_cast<MV1_MESH_POSITION*>(pa));
            const MV1_SKINBONE_BLEND* bb = MV1_PositionBlend(const_cast<MV1_MESH_POSITION*>(pb));
            for (int s = 0; s < fa->MaxBoneBlendNum; s++) {
                EXPECT_EQ(ba[s].BoneIndex, bb[s].BoneIndex);
                if (ba[s].BoneIndex < 0) break;
                // A truncated weight can lose up to one step, the last of several takes up the rest.
                EXPECT_NEAR(ba[s].BoneWeight, bb[s].BoneWeight, 2 * weightStep) << p << " " << s;
            }
        }
        ASSERT_EQ(fa->NormalNum, fb->NormalNum);
        float normalStep = c.Normal8 ? 1.0f / 127 : 1.0f / 32767;
        for (int n = 0; n < fa->NormalNum; n++) {
            EXPECT_NEAR(fa->Normal[n].Normal.x, fb->Normal[n].Normal.x, normalStep);
            EXPECT_NEAR(fa->Normal[n].Normal.y, fb->Normal[n].Normal.y, normalStep);
            EXPECT_NEAR(fa->Normal[n].Normal.z, fb->Normal[n].Normal.z, normalStep);
        }
    }
}

void ExpectMeshesEqual(const MV1_BASE_MODEL* a, const MV1_BASE_MODEL* b)
{
    ASSERT_EQ(a->MeshNum, b->MeshNum);
    ASSERT_EQ(a->TriangleListNum, b->TriangleListNum);
    EXPECT_EQ(a->TriangleNum, b->TriangleNum);
    EXPECT_EQ(a->MeshFaceNum, b->MeshFaceNum);
    for (int i = 0; i < a->MeshNum; i++) {
        const MV1_BASE_MESH* ma = &a->Mesh[i];
        const MV1_BASE_MESH* mb = &b->Mesh[i];
        ASSERT_EQ(ma->VertexNum, mb->VertexNum);
        EXPECT_EQ(ma->FaceNum, mb->FaceNum);
        EXPECT_EQ(ma->Shape, mb->Shape);
        EXPECT_EQ(ma->BackCulling, mb->BackCulling);
        EXPECT_EQ(ma->UseVertexDiffuse, mb->UseVertexDiffuse);
        EXPECT_EQ(ma->ChangeInfo.FirstBit, mb->ChangeInfo.FirstBit);
        for (int v = 0; v < ma->VertexNum; v++) {
            EXPECT_EQ(MV1_MeshVertex(ma, v)->PositionIndex, MV1_MeshVertex(mb, v)->PositionIndex);
            EXPECT_EQ(MV1_MeshVertex(ma, v)->NormalIndex, MV1_MeshVertex(mb, v)->NormalIndex);
            EXPECT_EQ(std::memcmp(MV1_MeshVertex(ma, v)->DiffuseColor, MV1_MeshVertex(mb, v)->DiffuseColor, 8), 0);
        }
        for (int f = 0; f < ma->FaceNum; f++) {
            for (int k = 0; k < 3; k++) EXPECT_EQ(ma->Face[f].VertexIndex[k], mb->Face[f].VertexIndex[k]);
        }
    }
    for (int i = 0; i < a->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST* la = &a->TriangleList[i];
        const MV1_BASE_TRIANGLE_LIST* lb = &b->TriangleList[i];
        ASSERT_EQ(la->VertexNum, lb->VertexNum);
        ASSERT_EQ(la->IndexNum, lb->IndexNum);
        EXPECT_EQ(la->VertexType, lb->VertexType);
        EXPECT_EQ(la->UseBoneNum, lb->UseBoneNum);
        for (int k = 0; k < la->IndexNum; k++) EXPECT_EQ(la->Index[k], lb->Index[k]);
        for (int k = 0; k < la->VertexNum; k++) EXPECT_EQ(la->MeshVertexIndex[k], lb->MeshVertexIndex[k]);
    }
    ASSERT_EQ(a->SkinBoneNum, b->SkinBoneNum);
    for (int i = 0; i < a->SkinBoneNum; i++) {
        EXPECT_EQ(a->SkinBone[i].BoneFrame, b->SkinBone[i].BoneFrame);
        EXPECT_EQ(a->SkinBone[i].UseFrameNum, b->SkinBone[i].UseFrameNum);
        EXPECT_EQ(std::memcmp(&a->SkinBone[i].ModelLocalMatrix, &b->SkinBone[i].ModelLocalMatrix, 48), 0);
    }
    ASSERT_EQ(a->ShapeNum, b->ShapeNum);
    ASSERT_EQ(a->ShapeVertexNum, b->ShapeVertexNum);
    ASSERT_EQ(a->ShapeMeshNum, b->ShapeMeshNum);
    for (int i = 0; i < a->ShapeMeshNum; i++) {
        const MV1_BASE_SHAPE_MESH* sa = &a->ShapeMesh[i];
        const MV1_BASE_SHAPE_MESH* sb = &b->ShapeMesh[i];
        ASSERT_EQ(sa->VertexNum, sb->VertexNum);
        EXPECT_EQ(sa->TargetMesh - a->Mesh, sb->TargetMesh - b->Mesh);
        for (int k = 0; k < sa->VertexNum; k++) {
            EXPECT_EQ(sa->Vertex[k].TargetMeshVertex, sb->Vertex[k].TargetMeshVertex);
            EXPECT_EQ(sa->Vertex[k].Position.y, sb->Vertex[k].Position.y);
        }
    }
    EXPECT_EQ(a->ShapeTargetMeshVertexNum, b->ShapeTargetMeshVertexNum);
}

// With byRange, the quantisation step of the key set's own range (values and times apart), at least tolerance.
void ExpectKeysEqual(const MV1_BASE_MODEL* a, const MV1_BASE_MODEL* b, float tolerance, bool byRange = false)
{
    ASSERT_EQ(a->AnimSetNum, b->AnimSetNum);
    ASSERT_EQ(a->AnimKeySetNum, b->AnimKeySetNum);
    for (int i = 0; i < a->AnimSetNum; i++) EXPECT_EQ(std::wstring(a->AnimSet[i].NameW), std::wstring(b->AnimSet[i].NameW));
    for (int i = 0; i < a->AnimKeySetNum; i++) {
        const MV1_BASE_KEYSET* ka = &a->AnimKeySet[i];
        const MV1_BASE_KEYSET* kb = &b->AnimKeySet[i];
        ASSERT_EQ(ka->Num, kb->Num);
        EXPECT_EQ(ka->Type, kb->Type);
        EXPECT_EQ(ka->DataType, kb->DataType);
        int floats = MV1_AnimKeyValueSize(ka->Type) / 4;
        const float* va = static_cast<const float*>(ka->KeyData);
        const float* vb = static_cast<const float*>(kb->KeyData);
        auto timeOf = [](const MV1_BASE_KEYSET* k, int i) {
            return k->TimeType == 1 ? k->KeyTime[i] : k->StartTime + i * k->UnitTime;
        };
        float timeStep = tolerance, valueStep = tolerance;
        if (byRange && ka->Num > 0) {
            float t0 = timeOf(ka, 0), t1 = t0, v0 = floats > 0 ? va[0] : 0, v1 = v0;
            for (int k = 0; k < ka->Num; k++) {
                t0 = std::fmin(t0, timeOf(ka, k));
                t1 = std::fmax(t1, timeOf(ka, k));
                for (int v = 0; v < floats; v++) {
                    v0 = std::fmin(v0, va[k * floats + v]);
                    v1 = std::fmax(v1, va[k * floats + v]);
                }
            }
            // The offset is a power of ten not above the smallest value (down to a tenth of it, or ten times a
            // negative one), the step the next d x 10^p above the range from there over 60000: under twice it.
            auto step = [tolerance](float lo, float hi) {
                return std::fmax(tolerance, 2.0f * (std::fabs(hi) + 10.0f * std::fabs(lo)) / 60000);
            };
            timeStep = step(t0, t1);
            valueStep = step(v0, v1);
        }
        for (int k = 0; k < ka->Num; k++) {
            EXPECT_NEAR(timeOf(ka, k), timeOf(kb, k), timeStep);
            for (int v = 0; v < floats; v++) EXPECT_NEAR(va[k * floats + v], vb[k * floats + v], valueStep) << i << " " << k;
        }
    }
}

} // namespace

TEST_F(MV1File, EveryPackingReadsBackEqualAndSavesAreStable)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* source = BaseOf(model);
    for (const SaveCase& c : SAVE_CASES) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> first = Save(model, 3, c);
        ASSERT_GT(first.size(), 4u);
        EXPECT_EQ(Save(model, 3, c), first);
        int loaded = LoadBytes(first);
        ASSERT_GE(loaded, 0);
        const MV1_BASE_MODEL* read = BaseOf(loaded);
        ExpectFramesEqual(source, read, c);
        ExpectMeshesEqual(source, read);
        ExpectKeysEqual(source, read, c.KeyCompress ? 20.0f / 60000 * 1.01f : 0.0f);
        MV1DeleteModelHandle(loaded);
    }
}

namespace {

// A grid of side x side positions in one rigid mesh; the conversion makes its normals.
bool BuildGrid(MV1_READ_MODEL* m, int side)
{
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "grid", nullptr);
    std::vector<VEC3> positions;
    std::vector<std::vector<int>> faces;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) positions.push_back(VEC3{float(x), 0.01f * float((x * y) % 7), float(y)});
    }
    for (int y = 0; y + 1 < side; y++) {
        for (int x = 0; x + 1 < side; x++) faces.push_back({y * side + x, (y + 1) * side + x, (y + 1) * side + x + 1, y * side + x + 1});
    }
    MV1_READ_MESH* mesh = AddMesh(m, frame, positions, faces);
    if (mesh == nullptr) return false;
    mesh->MaterialNum = 1;
    mesh->Materials[0] = MV1_ReadModel_AddMaterial(m, "grid");
    return true;
}

// The grid above with shapes that each lift one position of it.
bool BuildGridWithShapes(MV1_READ_MODEL* m, int side, int shapes)
{
    if (!BuildGrid(m, side)) return false;
    for (int s = 0; s < shapes; s++) {
        MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, ("lift " + std::to_string(s)).c_str(), m->FrameFirst);
        if (shape == nullptr) return false;
        shape->TargetMesh = m->MeshFirst;
        shape->VertexNum = 1;
        shape->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(m, 1);
        shape->Vertex[0] = MV1_READ_SHAPE_VERTEX{s % (side * side), VEC3{0, 1, 0}, VEC3{0, 0, 0}};
    }
    return true;
}

// The image with a shape block appended: no shape, and count shape meshes of no vertex, each on the first mesh.
std::vector<uint8_t> WithShapeMeshes(std::vector<uint8_t> image, int count)
{
    const uint32_t mesh = Get<uint32_t>(image, offsetof(MV1_FILE_HEAD, Mesh));
    image.resize((image.size() + 3) / 4 * 4);
    const uint32_t head = static_cast<uint32_t>(image.size());
    const uint32_t first = head + sizeof(MV1_FILE_SHAPE_HEAD);
    image.resize(first + sizeof(MV1_FILE_SHAPE_MESH) * static_cast<size_t>(count));
    MV1_FILE_SHAPE_HEAD h = {};
    h.ShapeMeshNum = count;
    h.ShapeMesh = first;
    Set(image, head, h);
    for (int i = 0; i < count; i++) {
        const uint32_t at = first + static_cast<uint32_t>(sizeof(MV1_FILE_SHAPE_MESH)) * i;
        MV1_FILE_SHAPE_MESH m = {};
        m.Prev = i > 0 ? at - sizeof m : 0;
        m.Next = i + 1 < count ? at + sizeof m : 0;
        m.Index = i;
        m.TargetMesh = mesh;
        Set(image, at, m);
    }
    Set<uint32_t>(image, offsetof(MV1_FILE_HEAD, Shape), head);
    return image;
}

// Each list's position records and outline indices, made again from the
// base's decoded records on this thread by the two set-ups apart, equal what
// the load wrote.
void ExpectListPositionsRemade(MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
        std::vector<uint8_t> loaded(records, records + static_cast<size_t>(list->VertexNum) * list->PosUnitSize);
        std::vector<uint16_t> outline(list->ToonOutlineIndex, list->ToonOutlineIndex + list->ToonOutlineIndexNum);
        MV1_SetupTriangleListPositions(list);
        MV1_SetupToonOutlineIndices(list);
        EXPECT_EQ(std::memcmp(loaded.data(), records, loaded.size()), 0) << i;
        ASSERT_EQ(list->ToonOutlineIndexNum, outline.size()) << i;
        EXPECT_TRUE(std::equal(outline.begin(), outline.end(), list->ToonOutlineIndex)) << i;
    }
}

} // namespace

// Past 8 MB of vertex data the reader spreads its stream work over helper
// threads, and a mesh of more than 16384 vertices decodes in slices.
TEST_F(MV1File, LargeModelsReadInSlicesOnHelperThreadsEqualAndFailWhole)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildGrid(m, 230); });
    ASSERT_GE(model, 0);
    MV1_BASE_MODEL* source = BaseOf(model);
    ASSERT_GT(source->Mesh[0].VertexNum, 3 * 16384);
    // Some vertices without outline, so that the lists keep only part of their triangles.
    for (int v = 0; v < source->Mesh[0].VertexNum; v += 7) MV1_MeshVertex(&source->Mesh[0], v)->PositionOutlineScale = 0.0f;
    std::vector<uint8_t> packed;
    for (const SaveCase& c : SAVE_CASES) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file = Save(model, 1, c);
        if (c.Position16) packed = file;
        int loaded = LoadBytes(file);
        ASSERT_GE(loaded, 0);
        MV1_BASE_MODEL* read = BaseOf(loaded);
        ASSERT_GE(read->VertexBufferSize, 8 << 20);
        ExpectFramesEqual(source, read, c);
        ExpectMeshesEqual(source, read);
        ExpectListPositionsRemade(read);
        EXPECT_LT(read->TriangleList[0].ToonOutlineIndexNum, read->TriangleList[0].IndexNum);
        MV1DeleteModelHandle(loaded);
    }
    // A position index past the frame's positions in the mesh's last slice.
    std::vector<uint8_t> image = Unpack(packed);
    uint32_t mesh = Get<uint32_t>(image, 80);
    uint32_t flags = Get<uint32_t>(image, mesh + offsetof(MV1_FILE_MESH, VertFlag));
    ASSERT_EQ(flags & MV1_MESH_POSITION_INDEX_MASK, 2u);
    uint32_t indices = Get<uint32_t>(image, mesh + offsetof(MV1_FILE_MESH, VertexData)) + ((flags & MV1_MESH_SHARED_COLOURS) ? 8 : 0);
    const int vertex = source->Mesh[0].VertexNum - 100;
    Set<uint16_t>(image, indices + 2 * vertex, 0xFFFF);
    std::vector<uint8_t> damaged = Pack(image);
    int allocations = Memory_GetAllocCount();
    EXPECT_EQ(MV1_CheckMV1File(damaged.data(), damaged.size()), -1);
    EXPECT_EQ(LoadBytes(damaged), -1);
    EXPECT_EQ(Memory_GetAllocCount(), allocations);
}

// Past 65535 positions a mesh stores 32-bit position indices, and past 65535
// vertices its lists store 32-bit mesh-vertex indices; both runs are checked
// four at a time with the last one to three alone. An index just past what it
// indexes, in a vector lane or in the tail, fails the whole file.
TEST_F(MV1File, ThirtyTwoBitIndicesPastTheirLimitFailInLanesAndTail)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildGrid(m, 257); });
    ASSERT_GE(model, 0);
    std::vector<uint8_t> image = Unpack(Save(model, 1, SAVE_CASES[0]));
    const uint32_t mesh = Get<uint32_t>(image, offsetof(MV1_FILE_HEAD, Mesh));
    const uint32_t frame = Get<uint32_t>(image, offsetof(MV1_FILE_HEAD, Frame));
    const uint32_t flags = Get<uint32_t>(image, mesh + offsetof(MV1_FILE_MESH, VertFlag));
    ASSERT_EQ(flags & MV1_MESH_POSITION_INDEX_MASK, 3u);
    const int vertices = Get<int32_t>(image, mesh + offsetof(MV1_FILE_MESH, VertexNum));
    const uint32_t positions = Get<uint32_t>(image, frame + offsetof(MV1_FILE_FRAME, PositionNum));
    const uint32_t positionIndices = Get<uint32_t>(image, mesh + offsetof(MV1_FILE_MESH, VertexData)) +
                                     ((flags & MV1_MESH_SHARED_COLOURS) ? 8 : 0);
    // The mesh's last slice: its first four indices fill a vector, its last is the tail.
    MV1_FILE_MESH counts = {};
    counts.VertexNum = vertices;
    const int slices = MV1_MeshStreamSlices(&counts);
    int first = 0, end = 0;
    MV1_SliceRange(vertices, slices - 1, slices, &first, &end);
    ASSERT_NE((end - first) % 4, 0);
    // A list of 32-bit mesh-vertex indices with a vector's worth of them and a
    // tail; type 0 lists start with that run.
    const uint32_t lists = Get<uint32_t>(image, offsetof(MV1_FILE_HEAD, TriangleList));
    const int listCount = Get<int32_t>(image, offsetof(MV1_FILE_HEAD, TriangleListNum));
    uint32_t list = 0;
    for (int i = 0; i < listCount && list == 0; i++) {
        uint32_t at = lists + i * static_cast<uint32_t>(sizeof(MV1_FILE_TRIANGLE_LIST));
        uint16_t count = Get<uint16_t>(image, at + offsetof(MV1_FILE_TRIANGLE_LIST, VertexNum));
        uint16_t widthCode = Get<uint16_t>(image, at + offsetof(MV1_FILE_TRIANGLE_LIST, VertFlag)) & 3;
        if (widthCode == 2 && count > 4 && count % 4 != 0) list = at;
    }
    ASSERT_NE(list, 0u);
    ASSERT_EQ(Get<uint16_t>(image, list + offsetof(MV1_FILE_TRIANGLE_LIST, VertexType)), 0);
    const uint32_t listRun = Get<uint32_t>(image, list + offsetof(MV1_FILE_TRIANGLE_LIST, VertexData));
    const int listVertices = Get<uint16_t>(image, list + offsetof(MV1_FILE_TRIANGLE_LIST, VertexNum));
    struct Damage {
        const char* Name;
        uint32_t Offset, Value;
    };
    const Damage damages[] = {
        {"position index, lane 0", positionIndices + 4 * first, positions},
        {"position index, lane 3", positionIndices + 4 * (first + 3), positions},
        {"position index, tail", positionIndices + 4 * (end - 1), positions},
        {"mesh-vertex index, lane 2", listRun + 4 * 2, static_cast<uint32_t>(vertices)},
        {"mesh-vertex index, tail", listRun + 4 * (listVertices - 1), static_cast<uint32_t>(vertices)},
    };
    const int allocations = Memory_GetAllocCount();
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = image;
        Set<uint32_t>(bad, d.Offset, d.Value);
        std::vector<uint8_t> packed = Pack(bad);
        EXPECT_EQ(MV1_CheckMV1File(packed.data(), packed.size()), -1) << d.Name;
        EXPECT_EQ(LoadBytes(packed), -1) << d.Name;
        EXPECT_EQ(Memory_GetAllocCount(), allocations) << d.Name;
        // One below the limit is a sound index.
        Set<uint32_t>(bad, d.Offset, d.Value - 1);
        std::vector<uint8_t> sound = Pack(bad);
        EXPECT_EQ(MV1_CheckMV1File(sound.data(), sound.size()), 0) << d.Name;
    }
}

namespace {

// A short X text file: a frame with a one-triangle mesh and a frame under it moved by matrix keys.
const char X_MODEL[] = "xof 0303txt 0032\n"
                       "Frame Hull {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }\n"
                       " Mesh Plate { 3; 0;0;0;, 2;0;0;, 0;3;0;; 1; 3;0,1,2;; }\n"
                       " Frame Mast { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; } }\n}\n"
                       "AnimationSet Sway { Animation { {Mast}\n"
                       "  AnimationKey { 4; 2; 0;16;1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;;, "
                       "20;16;0,1,0,0, -1,0,0,0, 0,0,1,0, 1,2,0,1;;; } } }\n";

// A short MQO text file: one object of a quad and a triangle over two materials.
const char MQO_MODEL[] = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
                         "Material 2 {\r\n\t\"a\" col(1 0 0 1) dif(0.8)\r\n\t\"b\" col(0 0 1 0.5)\r\n}\r\n"
                         "Object \"plate\" {\r\n\tdepth 0\r\n\tvertex 5 {\r\n\t\t0 0 0\r\n\t\t4 0 0\r\n\t\t4 4 0\r\n"
                         "\t\t0 4 0\r\n\t\t2 6 1\r\n\t}\r\n\tface 2 {\r\n"
                         "\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\r\n\t\t3 V(3 2 4) M(1)\r\n\t}\r\n}\r\nEof\r\n";

VmdBoneKey MotionKey(const char* name, uint32_t frame, float y, float turn)
{
    VmdBoneKey k{name, frame, {0, y, 0}, {0, 0, std::sin(turn / 2), std::cos(turn / 2)}, {}, false};
    for (auto& c : k.Curve) {
        c[0] = c[1] = 20;
        c[2] = c[3] = 107;
    }
    return k;
}

// A motion for the PMD and PMX samples: the leg and the centre bone keyed, a morph, camera keys.
VmdFile SampleMotion()
{
    VmdFile m;
    m.Bones = {MotionKey("leg", 0, 0, 0), MotionKey("leg", 6, 0.5f, 1.0f), MotionKey(PMD_CENTER, 0, 0, 0),
               MotionKey(PMD_CENTER, 3, 1, 0)};
    m.Morphs = {{"smile", 0, 0.0f}, {"smile", 4, 1.0f}};
    VmdCameraKey camera{0, -30, {0, 1, 0}, {0, 0.5f, 0}, {}, 30, 0};
    m.Cameras = {camera};
    return m;
}

std::vector<uint8_t> TextBytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

} // namespace

TEST_F(MV1File, ModelsOfEveryLoaderSaveWithEachTypeAndReadBackEqual)
{
    std::wstring dir = TempPath(L"harvo-mv1-loaders");
    CreateDirectoryW(dir.c_str(), nullptr);
    struct LoaderCase {
        const wchar_t* File;
        std::vector<uint8_t> Bytes;
        bool Motion; // a motion file beside it, baked in (with the bodies simulated)
        bool Animated;
    };
    const LoaderCase loaders[] = {
        {L"m.pmd", WritePmd(SamplePmd()), true, true},    {L"m.pmx", WritePmx(SamplePmx()), true, true},
        {L"m.x", TextBytes(X_MODEL), false, true},        {L"m.mqo", TextBytes(MQO_MODEL), false, false},
        {L"m.vmd", WriteVmd(SampleMotion()), false, true},
    };
    std::vector<uint8_t> motion = WriteVmd(SampleMotion());
    for (const LoaderCase& loader : loaders) {
        SCOPED_TRACE(std::string(loader.File, loader.File + std::wcslen(loader.File)));
        std::wstring path = dir + L"\\" + loader.File;
        WriteAll(path, loader.Bytes.data(), loader.Bytes.size());
        if (loader.Motion) WriteAll(dir + L"\\m000.vmd", motion.data(), motion.size());
        int model = MV1LoadModelFromFileW(path.c_str());
        DeleteFileW(path.c_str());
        DeleteFileW((dir + L"\\m000.vmd").c_str());
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* source = BaseOf(model);
        EXPECT_EQ(source->AnimSetNum > 0, loader.Animated);
        for (int saveType = 0; saveType < 4; saveType++) {
            for (const SaveCase& c : SAVE_CASES) {
                SCOPED_TRACE(std::to_string(saveType) + " " + c.Name);
                std::vector<uint8_t> first = Save(model, saveType, c);
                ASSERT_GT(first.size(), 4u);
                EXPECT_EQ(Save(model, saveType, c), first);
                int loaded = LoadBytes(first);
                ASSERT_GE(loaded, 0);
                const MV1_BASE_MODEL* read = BaseOf(loaded);
                ASSERT_EQ(read->FrameNum, source->FrameNum);
                for (int i = 0; i < source->FrameNum; i++) EXPECT_EQ(std::wstring(read->Frame[i].NameW), source->Frame[i].NameW);
                if (saveType & 1) {
                    ExpectFramesEqual(source, read, c);
                    ExpectMeshesEqual(source, read);
                } else {
                    EXPECT_EQ(read->MeshNum, 0);
                }
                if (saveType & 2) ExpectKeysEqual(source, read, c.KeyCompress ? 1e-6f : 0.0f, c.KeyCompress != 0);
                else EXPECT_EQ(read->AnimSetNum, 0);
                MV1DeleteModelHandle(loaded);
            }
        }
        MV1DeleteModelHandle(model);
    }
    RemoveDirectoryW(dir.c_str());
}

TEST_F(MV1File, TheWrittenLayoutReadsByTheFileOffsets)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* source = BaseOf(model);
    std::vector<uint8_t> image = Unpack(Save(model, 3, SAVE_CASES[0]));
    ASSERT_GE(image.size(), 432u);
    EXPECT_EQ(Get<int32_t>(image, 32), source->FrameNum);
    EXPECT_EQ(Get<int32_t>(image, 76), source->MeshNum);
    EXPECT_EQ(image[249], 1);
    // With the mesh data the two mask tables come first, straight behind the header.
    EXPECT_EQ(Get<uint32_t>(image, 24), 432u);
    EXPECT_EQ(Get<uint32_t>(image, 28), 432u + Get<uint32_t>(image, 16));
    uint32_t names = Get<uint32_t>(image, 176);
    uint32_t frame = Get<uint32_t>(image, 36);
    for (int i = 0; i < source->FrameNum; i++, frame = Get<uint32_t>(image, frame + 4)) {
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(Get<int32_t>(image, frame + 12), i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + names + Get<uint32_t>(image, frame + 8))),
                  std::string(source->Frame[i].Name));
        EXPECT_EQ(Get<float>(image, frame + 76), source->Frame[i].Translate.x);
        EXPECT_EQ(Get<int32_t>(image, frame + 188), source->Frame[i].PositionNum);
        EXPECT_EQ(Get<int32_t>(image, frame + 48), source->Frame[i].TotalMeshNum);
        EXPECT_EQ(Get<int32_t>(image, frame + 52), source->Frame[i].TotalChildNum);
        // The draw-state run lives in block A (16/24), the matrix run in block B (20/28).
        uint32_t drawFill = Get<uint32_t>(image, frame + 20), matrixFill = Get<uint32_t>(image, frame + 36);
        EXPECT_GE(drawFill, Get<uint32_t>(image, 24));
        EXPECT_LT(drawFill, Get<uint32_t>(image, 24) + Get<uint32_t>(image, 16));
        EXPECT_GE(matrixFill, Get<uint32_t>(image, 28));
        EXPECT_LT(matrixFill, Get<uint32_t>(image, 28) + Get<uint32_t>(image, 20));
    }
    uint32_t mesh = Get<uint32_t>(image, 80);
    EXPECT_EQ(Get<int32_t>(image, mesh + 64), source->Mesh[0].VertexNum);
    EXPECT_EQ(image[mesh + 57], source->Mesh[0].BackCulling);
    EXPECT_EQ(Get<int32_t>(image, mesh + 68), source->Mesh[0].FaceNum);
    uint32_t key = Get<uint32_t>(image, 200);
    EXPECT_EQ(Get<int32_t>(image, 196), 20);
    EXPECT_EQ(Get<int32_t>(image, 208), 44);
    EXPECT_EQ(image[key], source->AnimKeySet[0].Type);
    EXPECT_EQ(Get<int32_t>(image, 172) % 16, 0);
}

// A mesh's culling mode and its two vertex-colour switches are saved apart (culling at 57, the switches at
// 36 and 40), so each comes back as set, also when they differ from one another.
TEST_F(MV1File, AMeshKeepsItsCullingAndVertexColourSwitchesThroughASave)
{
    struct Case {
        int Culling, Diffuse, Specular;
    };
    const Case cases[] = {{0, 1, 1}, {2, 0, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Culling) + " " + std::to_string(c.Diffuse) + " " + std::to_string(c.Specular));
        int model = Bar();
        ASSERT_GE(model, 0);
        ASSERT_EQ(MV1SetMeshBackCulling(model, 0, c.Culling), 0);
        ASSERT_EQ(MV1SetMeshUseVertexDiffuseColor(model, 0, c.Diffuse), 0);
        ASSERT_EQ(MV1SetMeshUseVertexSpecularColor(model, 0, c.Specular), 0);
        int loaded = LoadBytes(Save(model, 1, SAVE_CASES[0]));
        ASSERT_GE(loaded, 0);
        EXPECT_EQ(MV1GetMeshBackCulling(loaded, 0), c.Culling);
        EXPECT_EQ(MV1GetMeshUseVertexDiffuseColor(loaded, 0), c.Diffuse);
        EXPECT_EQ(MV1GetMeshUseVertexSpecularColor(loaded, 0), c.Specular);
        MV1DeleteModelHandle(loaded);
        MV1DeleteModelHandle(model);
    }
}

// A texture read from its file keeps its file path through an MV1 load with the default settings (file images
// released), so a save of the loaded model still names the file and a load of that save finds it again.
TEST_F(MV1File, ATexturePathSurvivesALoadAndASaveOfTheLoadedModel)
{
    std::vector<uint8_t> bmp = SmallBmp(24, 0);
    const ModelImage* image = Image([](MV1_READ_MODEL* m) {
        if (!BuildSkinnedBar(m, BarShape{})) return false;
        MV1_READ_TEXTURE* texture =
            MV1_ReadModel_AddTexture(m, "paint", "paint.bmp", nullptr, 0, 0, false, false, false, false);
        MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "painted");
        MV1_READ_MESH* mesh = m->FrameFirst->MeshFirst;
        if (texture == nullptr || material == nullptr || mesh == nullptr) return false;
        material->DiffuseTextureNum = 1;
        material->DiffuseTextures[0] = texture;
        mesh->MaterialNum = 1;
        mesh->Materials[0] = material;
        return true;
    });
    int model = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadTextureFile,
                                      ReleaseTextureFile, &bmp);
    ASSERT_GE(model, 0);
    for (int generation = 0; generation < 2; generation++) {
        SCOPED_TRACE(generation);
        std::vector<uint8_t> file = Save(model, 1, SAVE_CASES[0]);
        MV1DeleteModelHandle(model);
        model = MV1LoadModelFromImage(file.data(), static_cast<int>(file.size()), ReadTextureFile, ReleaseTextureFile,
                                      &bmp);
        ASSERT_GE(model, 0);
        ASSERT_GT(MV1GetTextureCount(model), 0);
        const wchar_t* path = MV1GetTextureColorFilePathW(model, 0);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, L"paint.bmp");
        EXPECT_EQ(BaseOf(model)->Texture[0].DefaultTextureFlag, 0);
    }
    MV1DeleteModelHandle(model);
}

// A frame without positions has no stream of its own: its stream offset names the start of the vertex block,
// wherever the frames before it ended theirs.
TEST_F(MV1File, AFrameWithoutPositionsPointsAtTheStartOfTheVertexBlock)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* source = BaseOf(model);
    std::vector<uint8_t> image = Unpack(Save(model, 1, SAVE_CASES[0]));
    const uint32_t block = Get<uint32_t>(image, offsetof(MV1_FILE_HEAD, VertexData));
    uint32_t frame = Get<uint32_t>(image, 36);
    int empty = 0, streamBefore = 0;
    bool positionsSeen = false;
    for (int i = 0; i < source->FrameNum; i++, frame = Get<uint32_t>(image, frame + 4)) {
        ASSERT_NE(frame, 0u);
        if (source->Frame[i].PositionNum > 0) {
            positionsSeen = true;
            continue;
        }
        empty++;
        streamBefore += positionsSeen ? 1 : 0;
        EXPECT_EQ(Get<uint32_t>(image, frame + offsetof(MV1_FILE_FRAME, VertexData)), block) << "frame " << i;
    }
    ASSERT_GT(empty, 0);
    EXPECT_GT(streamBefore, 0);
    MV1DeleteModelHandle(model);
}

// A frame whose normals carry tangents says so in bit 4 of its written flags, as its vertex stream does;
// the frames without them leave the bit clear.
TEST_F(MV1File, AFrameWithTangentsMarksThemInItsWrittenFlags)
{
    int model = BarWithTangents();
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* source = BaseOf(model);
    int marked = 0;
    for (const SaveCase& c : SAVE_CASES) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> image = Unpack(Save(model, 1, c));
        uint32_t frame = Get<uint32_t>(image, 36);
        for (int i = 0; i < source->FrameNum; i++, frame = Get<uint32_t>(image, frame + 4)) {
            ASSERT_NE(frame, 0u);
            const bool tangents = (source->Frame[i].Flag & 16) != 0;
            marked += tangents ? 1 : 0;
            EXPECT_EQ((Get<uint32_t>(image, frame + offsetof(MV1_FILE_FRAME, Flag)) & 16) != 0, tangents) << "frame " << i;
            if (source->Frame[i].PositionNum == 0) continue;
            EXPECT_EQ((Get<uint16_t>(image, frame + offsetof(MV1_FILE_FRAME, VertFlag)) & MV1_FRAME_TANGENTS) != 0, tangents);
        }
    }
    EXPECT_EQ(marked, 3);
}

// A frame without positions has no vertex stream and so no normal format (0): the tangents that the frames
// with meshes store are read back as stored, not computed anew.
TEST_F(MV1File, FramesWithoutPositionsLeaveTheStoredTangents)
{
    int model = BarWithTangents();
    ASSERT_GE(model, 0);
    // Tangents no computation gives.
    const VEC3 stored = {0.6f, 0.0f, 0.8f};
    MV1_BASE_MODEL* source = BaseOf(model);
    int tangentFrame = -1;
    for (int i = 0; i < source->FrameNum; i++) {
        MV1_BASE_FRAME& f = source->Frame[i];
        if ((f.Flag & 16) == 0 || f.NormalNum == 0) continue;
        if (tangentFrame < 0) tangentFrame = i;
        for (int n = 0; n < f.NormalNum; n++) f.Normal[n].Tangent = stored;
    }
    ASSERT_GE(tangentFrame, 0);
    const std::vector<uint8_t> file = Save(model, 1, SAVE_CASES[0]);
    const std::vector<uint8_t> image = Unpack(file);
    int withoutFormat = 0;
    uint32_t frame = Get<uint32_t>(image, 36);
    for (int i = 0; i < source->FrameNum; i++, frame = Get<uint32_t>(image, frame + 4)) {
        const uint16_t flags = Get<uint16_t>(image, frame + offsetof(MV1_FILE_FRAME, VertFlag));
        withoutFormat += source->Frame[i].PositionNum == 0 && (flags & MV1_FRAME_NORMAL_MASK) == 0 ? 1 : 0;
    }
    MV1DeleteModelHandle(model);
    ASSERT_GT(withoutFormat, 0);
    const int loaded = LoadBytes(file);
    ASSERT_GE(loaded, 0);
    const MV1_BASE_FRAME& read = BaseOf(loaded)->Frame[tangentFrame];
    ASSERT_GT(read.NormalNum, 0);
    for (int n = 0; n < read.NormalNum; n++) {
        const VEC3& t = read.Normal[n].Tangent;
        EXPECT_LT(std::fabs(t.x - stored.x) + std::fabs(t.y - stored.y) + std::fabs(t.z - stored.z), 1e-3f) << "normal " << n;
    }
    MV1DeleteModelHandle(loaded);
}

TEST_F(MV1File, FramesOnlyAndAnimationOnlySaves)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* source = BaseOf(model);
    std::vector<uint8_t> bytes = Save(model, 0, SAVE_CASES[0]);
    std::vector<uint8_t> image = Unpack(bytes);
    EXPECT_EQ(Get<int32_t>(image, 76), 0);
    EXPECT_EQ(Get<uint32_t>(image, 116), 0u);
    EXPECT_EQ(Get<int32_t>(image, 196), 0);
    // The rebuilt draw-state table is laid behind the name block, as there is no vertex block.
    EXPECT_EQ(Get<uint32_t>(image, 24), Get<uint32_t>(image, 176) + Get<uint32_t>(image, 172));
    EXPECT_EQ(Get<int32_t>(image, 172) % 16, 0);
    // The frames' mesh totals are mesh data too.
    for (uint32_t frame = Get<uint32_t>(image, 36); frame != 0; frame = Get<uint32_t>(image, frame + 4))
        EXPECT_EQ(Get<int32_t>(image, frame + 48), 0);
    int frames = LoadBytes(bytes);
    ASSERT_GE(frames, 0);
    const MV1_BASE_MODEL* read = BaseOf(frames);
    ASSERT_EQ(read->FrameNum, source->FrameNum);
    EXPECT_EQ(read->MeshNum, 0);
    EXPECT_EQ(read->ShapeNum, source->ShapeNum);
    // The rebuilt draw-state runs: the frame and its descendants from bit index + 1.
    EXPECT_EQ(read->Frame[0].ChangeDrawMaterialInfo.FirstBit, 2u);
    EXPECT_EQ(read->Frame[0].ChangeDrawMaterialInfo.MaskWords[0], 6u);
    EXPECT_EQ(read->Frame[1].ChangeDrawMaterialInfo.MaskWords[0], 4u);
    int animated = LoadBytes(Save(model, 2, SAVE_CASES[1]));
    ASSERT_GE(animated, 0);
    ExpectKeysEqual(source, BaseOf(animated), 20.0f / 60000 * 1.01f);
}

// A save of no model, or into a folder that does not exist, fails and writes nothing; an animation source that
// is no model handle leaves the saved model's own animations to be saved.
TEST_F(MV1File, SavesOfNoModelOrIntoNoFolderFailAndABadAnimationSourceIsTheModel)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    const std::wstring missing = TempPath(L"harvo-mv1-no-such-folder\\bar.mv1");
    EXPECT_EQ(MV1WriteMV1FileW(-1, Path.c_str(), 3, -1, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(GetFileAttributesW(Path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(MV1WriteMV1FileW(model, missing.c_str(), 3, -1, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    for (int source : {model + 1000, 0x7fffffff}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(MV1WriteMV1FileW(model, Path.c_str(), 2, source, 1, 0, 0, 0, 0), 0);
        int animated = LoadBytes(ReadAll(Path));
        ASSERT_GE(animated, 0);
        ExpectKeysEqual(BaseOf(model), BaseOf(animated), 1e-6f);
        EXPECT_EQ(Instance(model)->AttachedAnimCount, 0);
        MV1DeleteModelHandle(animated);
    }
}

// Animations of another model are saved bound to the saved model's frames by name; one that drives a frame
// the saved model lacks ends the save with -2, and no save leaves a set attached.
TEST_F(MV1File, AnimationsOfAnotherModelAreSavedOnTheFramesTheyDrive)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    int swing = Load([](MV1_READ_MODEL* m) { return BuildSwingOf(m, "bone"); });
    int stray = Load([](MV1_READ_MODEL* m) { return BuildSwingOf(m, "tail"); });
    ASSERT_GE(swing, 0);
    ASSERT_GE(stray, 0);
    ASSERT_EQ(MV1WriteMV1FileW(model, Path.c_str(), 3, swing, 1), 0);
    EXPECT_EQ(Instance(model)->AttachedAnimCount, 0);
    int saved = LoadBytes(ReadAll(Path));
    ASSERT_GE(saved, 0);
    const MV1_BASE_MODEL* read = BaseOf(saved);
    ASSERT_EQ(read->AnimSetNum, 1);
    EXPECT_EQ(std::wstring(read->AnimSet[0].NameW), L"swing");
    ASSERT_EQ(read->AnimSet[0].AnimNum, 1);
    // "bone" is the third frame of the source and the second of the saved model.
    EXPECT_EQ(read->AnimSet[0].Anim[0].TargetFrameIndex, 1);
    EXPECT_EQ(MV1WriteMV1FileW(model, Path.c_str(), 3, stray, 1), -2);
    EXPECT_EQ(Instance(model)->AttachedAnimCount, 0);
}

TEST_F(MV1File, KeyFormsOfOneKeyAngleAndUnstoredTypes)
{
    int model = ThreeVectorKeys(MV1_ANIMKEY_DATATYPE_TRANSLATE, {1, 2, 3, 4, 5, 6, 7, 8, 9.5f});
    ASSERT_GE(model, 0);
    MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_GE(base->AnimKeySetNum, 1);
    // Forms the converter does not make, set on the base: one key at 1, angle keys, a 3x3 matrix set.
    MV1_BASE_KEYSET* k = &base->AnimKeySet[0];
    k->TimeType = 1;
    k->Num = 3;
    float times[3] = {0.0f, 0.5f, 1.0f};
    k->KeyTime = times;
    float angles[9] = {0.1f, 3.0f, 0.5f, 0, 0, 0, 0, 0, 0};
    void* values = k->KeyData;
    k->Type = 5;
    k->DataType = 1;
    k->KeyData = angles;
    std::vector<uint8_t> image = Unpack(Save(model, 2, SAVE_CASES[1]));
    uint32_t first = Get<uint32_t>(image, 200);
    uint16_t flag = Get<uint16_t>(image, first + 2);
    EXPECT_EQ(flag & 0x0600, 0x0400); // all within [0, 2 pi]: the positive angle form
    EXPECT_EQ(flag & 0x0080, 0x0080);
    uint32_t stream = Get<uint32_t>(image, first + 4);
    EXPECT_EQ(image[stream], 3);
    EXPECT_EQ(image[stream + 1], 0x80);     // offset code of 0
    EXPECT_EQ(image[stream + 2], 0xD2);     // step 2e-5
    EXPECT_EQ(Get<uint16_t>(image, stream + 5), 25000);
    EXPECT_EQ(Get<uint16_t>(image, stream + 7), 50000);
    k->TimeType = 0;
    k->Num = 1;
    k->StartTime = 1.0f;
    k->UnitTime = 1.0f;
    k->Type = 3;
    float matrix[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    k->KeyData = matrix;
    std::vector<uint8_t> file = Save(model, 2, SAVE_CASES[1]);
    k->KeyData = values;
    image = Unpack(file);
    EXPECT_EQ(Get<uint16_t>(image, first + 2) & 1, 1);
    int loaded = LoadBytes(file);
    ASSERT_GE(loaded, 0);
    const MV1_BASE_KEYSET* back = &BaseOf(loaded)->AnimKeySet[0];
    EXPECT_EQ(back->Num, 1);
    EXPECT_EQ(back->StartTime, 1.0f);
    EXPECT_EQ(back->UnitTime, 1.0f);
    // A 3x3 matrix key stores no values: it reads back as zeroes.
    for (int i = 0; i < 9; i++) EXPECT_EQ(static_cast<const float*>(back->KeyData)[i], 0.0f);
}

// Key sets that the reader would take back otherwise are written in full: a single key is stored bare only
// at the start 1 and step 1 that a bare key reads back as, and rotation vectors keep the range form, as the
// angle forms are read for single floats only.
TEST_F(MV1File, KeySetsThatABareOrAngleFormWouldChangeAreStoredInFull)
{
    int model = ThreeVectorKeys(MV1_ANIMKEY_DATATYPE_ROTATE, {0.1f, 0.2f, 0.3f, 1.0f, 2.0f, 3.0f, 3.5f, 4.5f, 5.5f});
    ASSERT_GE(model, 0);
    MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_GE(base->AnimKeySetNum, 1);
    MV1_BASE_KEYSET* k = &base->AnimKeySet[0];
    ASSERT_EQ(k->Type, MV1_ANIMKEY_TYPE_VECTOR);
    ASSERT_EQ(k->DataType, MV1_ANIMKEY_DATATYPE_ROTATE);
    const std::vector<float> values(static_cast<const float*>(k->KeyData), static_cast<const float*>(k->KeyData) + 3 * k->Num);
    {
        SCOPED_TRACE("rotation vectors");
        int loaded = LoadBytes(Save(model, 2, SAVE_CASES[1]));
        ASSERT_GE(loaded, 0);
        const MV1_BASE_KEYSET* back = &BaseOf(loaded)->AnimKeySet[0];
        ASSERT_EQ(back->Num, k->Num);
        for (size_t i = 0; i < values.size(); i++) EXPECT_NEAR(static_cast<const float*>(back->KeyData)[i], values[i], 1e-3f);
        MV1DeleteModelHandle(loaded);
    }
    struct OneKey {
        const char* Name;
        float Start, Step;
    };
    const OneKey cases[] = {{"at 0", 0.0f, 1.0f}, {"at 5, step 2", 5.0f, 2.0f}, {"at 1", 1.0f, 1.0f}};
    const int num = k->Num;
    for (const OneKey& c : cases) {
        SCOPED_TRACE(c.Name);
        k->Num = 1;
        k->TimeType = 0;
        k->StartTime = c.Start;
        k->UnitTime = c.Step;
        int loaded = LoadBytes(Save(model, 2, SAVE_CASES[0]));
        ASSERT_GE(loaded, 0);
        const MV1_BASE_KEYSET* back = &BaseOf(loaded)->AnimKeySet[0];
        EXPECT_EQ(back->Num, 1);
        EXPECT_EQ(back->StartTime, c.Start);
        EXPECT_EQ(back->UnitTime, c.Step);
        for (int i = 0; i < 3; i++) EXPECT_EQ(static_cast<const float*>(back->KeyData)[i], values[i]);
        MV1DeleteModelHandle(loaded);
    }
    k->Num = num;
    MV1DeleteModelHandle(model);
}

// Packed keys whose range the one-byte codes cannot carry in 65535 steps, or whose smallest value lies below
// the lowest offset, are written as floats: packed, they would read back as other numbers.
TEST_F(MV1File, KeysPastTheReachOfTheCodesAreStoredAsFloats)
{
    int model = ThreeVectorKeys(MV1_ANIMKEY_DATATYPE_TRANSLATE, {1, 2, 3, 4, 5, 6, 7, 8, 9.5f});
    ASSERT_GE(model, 0);
    MV1_BASE_KEYSET* k = &BaseOf(model)->AnimKeySet[0];
    ASSERT_EQ(k->Type, MV1_ANIMKEY_TYPE_VECTOR);
    void* values = k->KeyData;
    float* times = k->KeyTime;
    const int timeType = k->TimeType;
    struct Case {
        const char* Name;
        float Times[3];
        float Values[9];
    };
    const Case cases[] = {
        {"values past the largest step", {0, 0.5f, 1}, {0, 1, 2, 5e12f, 0, 0, 1e13f, 3, 4}},
        {"values below the lowest offset", {0, 0.5f, 1}, {-1e16f, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"times past the largest step", {0, 1e13f, 2e13f}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"times below the lowest offset", {-1e16f, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Case data = c;
        k->TimeType = 1;
        k->KeyTime = data.Times;
        k->KeyData = data.Values;
        int loaded = LoadBytes(Save(model, 2, SAVE_CASES[1]));
        ASSERT_GE(loaded, 0);
        const MV1_BASE_KEYSET* back = &BaseOf(loaded)->AnimKeySet[0];
        ASSERT_EQ(back->Num, 3);
        ASSERT_EQ(back->TimeType, 1);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(back->KeyTime[i], c.Times[i], 1e-3f + std::fabs(c.Times[i]) * 1e-4f) << i;
        const float* v = static_cast<const float*>(back->KeyData);
        for (int i = 0; i < 9; i++) EXPECT_NEAR(v[i], c.Values[i], 1e-3f + std::fabs(c.Values[i]) * 1e-4f) << i;
        MV1DeleteModelHandle(loaded);
    }
    k->TimeType = timeType;
    k->KeyTime = times;
    k->KeyData = values;
    MV1DeleteModelHandle(model);
}

TEST(MV1Codes, EncodersGiveTheNearestCodeOnTheSafeSide)
{
    const std::pair<float, uint8_t> offsets[] = {{-0.05f, 0x61}, {0.05f, 0x22}, {123.0f, 0x02}, {-123.0f, 0x43},
                                                 {1e-20f, 0x80}, {0.0f, 0x80},  {1.0f, 0x00},   {0.001f, 0x23}};
    for (const auto& c : offsets) EXPECT_EQ(MV1_EncodePow10Byte(c.first), c.second) << c.first;
    const std::pair<float, uint8_t> steps[] = {{1.0f / 60000, 0xD2}, {0.5f, 0x95}, {3.0f, 0x03}, {2e8f, 0xFF}, {-1.0f, 0}};
    for (const auto& c : steps) EXPECT_EQ(MV1_EncodeDigitPow10Byte(c.first), c.second) << c.first;
    float value = 0;
    EXPECT_TRUE(MV1_DecodePow10Byte(0x61, &value));
    EXPECT_FLOAT_EQ(value, -0.1f);
    EXPECT_FALSE(MV1_DecodePow10Byte(0x10, &value));
    EXPECT_FLOAT_EQ(MV1_DecodeDigitPow10Byte(0xD2), 2e-5f);
}

// Damaged files: every truncation, counts past the end, bad offsets and indices.
TEST_F(MV1File, DamagedFilesAreRefusedWithoutALeak)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{1, 2.0f}); });
    ASSERT_GE(model, 0);
    std::vector<uint8_t> file = Save(model, 3, SAVE_CASES[1]);
    std::vector<uint8_t> image = Unpack(file);
    ASSERT_EQ(MV1_CheckMV1File(file.data(), file.size()), 0);
    for (size_t n = 0; n < file.size(); n++) {
        EXPECT_EQ(MV1_CheckMV1File(file.data(), n), -1) << n;
    }
    uint32_t frame = Get<uint32_t>(image, 36), mesh = Get<uint32_t>(image, 80), list = Get<uint32_t>(image, 112);
    uint32_t key = Get<uint32_t>(image, 200);
    uint32_t keyStream = Get<uint32_t>(image, key + 4);
    uint32_t listStream = Get<uint32_t>(image, list + 24);
    struct Damage {
        const char* Name;
        size_t Offset;
        uint32_t Value;
        int Bytes;
    };
    const uint32_t past = static_cast<uint32_t>(image.size());
    const Damage damages[] = {
        {"frame count max", 32, 0x7FFFFFFF, 4},
        {"frame count -1", 32, 0xFFFFFFFF, 4},
        {"mesh count", 76, 0x7FFFFFFF, 4},
        {"frame offset past the end", 36, past, 4},
        {"frame offset unaligned", 36, frame + 2, 4},
        {"key-set count", 192, 0xFFFFFFFF, 4},
        {"name block size", 172, 0x7FFFFFFF, 4},
        {"frame name past the block", frame + 8, 0x7FFFFFF0, 4},
        {"frame parent not a frame", frame + 276 + 56, mesh, 4},
        {"draw-state run past its table", frame + 20, past - 4, 4},
        {"draw-state run words", frame + 28, 0x7FFFFFFF, 4},
        {"positions past the stream", frame + 188, 0x00FFFFFF, 4},
        {"mesh vertex count", mesh + 64, 0x7FFFFFFF, 4},
        {"mesh face count", mesh + 68, 99, 4},
        {"values per UV set", mesh + 59, 3, 1},
        {"mesh material", mesh + 16, frame, 4},
        {"list vertex type", list + 16, 4, 2},
        {"list index count", list + 22, 0xFFFF, 2},
        {"list bone count", listStream, 0xFFFF, 2},
        {"key data size", 180, 0, 4},
        {"key count", keyStream, 0xFF, 1},
        {"key value type", key, 9, 1},
        {"skin-bone table entry", Get<uint32_t>(image, 56), 12345, 4},
        {"use-frame frame index", Get<uint32_t>(image, 104), 0x7FFFFFFF, 4},
    };
    int allocations = Memory_GetAllocCount();
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = image;
        ASSERT_LT(d.Offset + d.Bytes, bad.size()) << d.Name;
        std::memcpy(bad.data() + d.Offset, &d.Value, d.Bytes);
        std::vector<uint8_t> packed = Pack(bad);
        EXPECT_EQ(MV1_CheckMV1File(packed.data(), packed.size()), -1) << d.Name;
        EXPECT_EQ(LoadBytes(packed), -1) << d.Name;
        EXPECT_EQ(Memory_GetAllocCount(), allocations) << d.Name;
    }
    // A mesh that counts neither lists nor faces while its list still names it.
    std::vector<uint8_t> orphan = image;
    const uint32_t none = 0;
    std::memcpy(orphan.data() + mesh + 48, &none, 4);
    std::memcpy(orphan.data() + mesh + 68, &none, 4);
    std::vector<uint8_t> orphanPacked = Pack(orphan);
    EXPECT_EQ(MV1_CheckMV1File(orphanPacked.data(), orphanPacked.size()), -1);
    EXPECT_EQ(LoadBytes(orphanPacked), -1);
    EXPECT_EQ(Memory_GetAllocCount(), allocations);
    // A power code with bit 4 in a packed key stream.
    std::vector<uint8_t> bad = image;
    uint16_t flag = Get<uint16_t>(bad, key + 2);
    if (flag & 0x0080) {
        bad[keyStream + 1] = 0x10;
        std::vector<uint8_t> packed = Pack(bad);
        EXPECT_EQ(MV1_CheckMV1File(packed.data(), packed.size()), -1);
    }
    EXPECT_EQ(LoadBytes(file) >= 0, true);
    // Shape meshes that each count the whole of a large mesh's lists, so many that the list-vertex total
    // passes the int range: just past it, and so far that it wraps round to fewer vertices than the mesh
    // has (its instance would get shape positions for those few).
    int grid = Load([](MV1_READ_MODEL* m) { return BuildGrid(m, 230); });
    ASSERT_GE(grid, 0);
    const MV1_BASE_MESH* gridMesh = &BaseOf(grid)->Mesh[0];
    int64_t listVertices = 0;
    for (int k = 0; k < gridMesh->TriangleListNum; k++) listVertices += gridMesh->TriangleList[k].VertexNum;
    ASSERT_GE(listVertices, gridMesh->VertexNum);
    const std::vector<uint8_t> gridImage = Unpack(Save(grid, 1, SAVE_CASES[0]));
    const struct {
        const char* Name;
        int64_t ShapeMeshes;
    } overflows[] = {
        {"just past the int range", INT_MAX / listVertices + 1},
        {"wrapped round", ((int64_t{1} << 32) + listVertices - 1) / listVertices},
    };
    allocations = Memory_GetAllocCount();
    for (const auto& o : overflows) {
        std::vector<uint8_t> packed = Pack(WithShapeMeshes(gridImage, static_cast<int>(o.ShapeMeshes)));
        EXPECT_EQ(LoadBytes(packed), -1) << o.Name;
        EXPECT_EQ(Memory_GetAllocCount(), allocations) << o.Name;
    }
    // A few of them load, the mesh counted once for each.
    int loaded = LoadBytes(Pack(WithShapeMeshes(gridImage, 3)));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(BaseOf(loaded)->ShapeTriangleListVertexNum[0], 3 * listVertices);
    EXPECT_EQ(BaseOf(loaded)->ShapeTargetMeshVertexNum, 3 * gridMesh->VertexNum);
    MV1DeleteModelHandle(loaded);
}

// Every shape mesh counts its whole mesh, so many shapes on one mesh take the shape totals far past the
// file's size; the saved model still reads back with them.
TEST_F(MV1File, ManyShapesOnOneMeshReadBackWithTotalsPastTheFileSize)
{
    const int shapes = 512;
    int model = Load([](MV1_READ_MODEL* m) { return BuildGridWithShapes(m, 64, shapes); });
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* source = BaseOf(model);
    ASSERT_EQ(source->ShapeMeshNum, shapes);
    int listVertices = 0;
    for (int k = 0; k < source->Mesh[0].TriangleListNum; k++) listVertices += source->Mesh[0].TriangleList[k].VertexNum;
    EXPECT_EQ(source->ShapeTargetMeshVertexNum, shapes * source->Mesh[0].VertexNum);
    EXPECT_EQ(source->ShapeTriangleListVertexNum[0], shapes * listVertices);
    std::vector<uint8_t> file = Save(model, 1, SAVE_CASES[0]);
    EXPECT_GT(static_cast<size_t>(source->ShapeTargetMeshVertexNum), Unpack(file).size());
    int read = LoadBytes(file);
    ASSERT_GE(read, 0);
    ExpectMeshesEqual(source, BaseOf(read));
    EXPECT_EQ(BaseOf(read)->ShapeTriangleListVertexNum[0], shapes * listVertices);
    MV1DeleteModelHandle(read);
}

// A file whose list names one bone twice in its bone table, so the table leaves out the other bone its
// positions blend: slots of that bone name no bone. A world vertex takes only the bone the table holds, scaled
// by its weight; one whose first slot weighs 1 and names no bone takes its frame's matrix.
TEST_F(MV1File, BonesTheListsTableLeavesOutAddNothingToTheWorldVertices)
{
    int model = Bar();
    ASSERT_GE(model, 0);
    std::vector<uint8_t> image = Unpack(Save(model, 3, SAVE_CASES[0]));
    MV1DeleteModelHandle(model);
    uint32_t list = Get<uint32_t>(image, 112);
    uint32_t stream = Get<uint32_t>(image, list + 24);
    ASSERT_EQ(Get<uint16_t>(image, list + 16), 1);
    ASSERT_EQ(Get<uint16_t>(image, stream), 2);
    const int kept = Get<uint16_t>(image, stream + 2);
    Set<uint16_t>(image, stream + 4, static_cast<uint16_t>(kept));
    int loaded = LoadBytes(Pack(image));
    ASSERT_GE(loaded, 0);
    const VEC3 move{0, 10, -3};
    ASSERT_EQ(MV1SetModelPosition(loaded, move), 0);
    MV1_REF_POLY_LIST refs = MV1GetRefPoly(loaded, -1, 1, 0);
    const MV1_BASE_MODEL* base = BaseOf(loaded);
    const MV1_BASE_TRIANGLE_LIST* tl = &base->TriangleList[0];
    const MV1_BASE_FRAME* frame = tl->Container->Container;
    ASSERT_EQ(base->TriangleListNum, 1);
    ASSERT_EQ(refs.VertexCount, tl->VertexNum);
    int blended = 0;
    for (int v = 0; v < tl->VertexNum; v++) {
        int position = MV1_MeshVertex(tl->Container, tl->MeshVertexIndex[v])->PositionIndex;
        MV1_MESH_POSITION* record = MV1_FramePosition(frame, position);
        const MV1_SKINBONE_BLEND* pairs = MV1_PositionBlend(record);
        // At rest every skin bone's matrix, like the frame's, only moves by the model's position.
        float scale = 0;
        for (int k = 0; k < frame->MaxBoneBlendNum && pairs[k].BoneIndex != -1; k++) {
            if (pairs[k].BoneIndex == kept) scale += pairs[k].BoneWeight;
        }
        if (pairs[0].BoneWeight == 1.0f) scale = 1;
        blended += scale < 1;
        const VEC3& p = record->Position;
        const VEC3 expected{(p.x + move.x) * scale, (p.y + move.y) * scale, (p.z + move.z) * scale};
        const VEC3& got = refs.Vertices[v].Position;
        EXPECT_NEAR(got.x, expected.x, 1e-4f) << v;
        EXPECT_NEAR(got.y, expected.y, 1e-4f) << v;
        EXPECT_NEAR(got.z, expected.z, 1e-4f) << v;
    }
    EXPECT_GT(blended, 0);
    MV1DeleteModelHandle(loaded);
}

// Fuzz target of the model file parsers, chosen when the target is built
// (HV_FUZZ_MODEL): the MV1 image check, which unpacks the image and checks
// every record, reference and stream the MV1 reader builds from, the streams
// decoded as the reader decodes them, and then the MV1 reader's whole build of
// a model base; the MQO, PMD and PMX loaders with the motion an input carries
// behind its model baked into it; the VMD motion reader, also as a model of
// its camera keys; and the X loader, text and binary. Every load goes on
// through the converter into a model base, which is then deleted: the model
// core runs without a device, its back-end's bodies neutral and no texture
// graph made.
#include "HvArchive_.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsGraph.h"
#include "HvModel.h"
#include "HvModelDispatch.h"
#include "HvModelLoader.h"
#include "HvModelLoaderX.h"
#include "HvModelMV1.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Harvo;

// ---- Stand-ins of what the model core reaches beyond the portable modules.
namespace Harvo {

#define HV_FUZZ_NEUTRAL_BODY(ret, name, params, args, neutral) \
    ret MV1_Platform_##name params { return neutral; }
HV_MODEL_DISPATCH(HV_FUZZ_NEUTRAL_BODY)
#undef HV_FUZZ_NEUTRAL_BODY

int Graphics_Platform_FlushVertexBatch(int) { return 0; }
// No device: there is no 3D state to bring up before a reference-polygon refresh.
void Graphics_BeginDraw3D(int) {}
void Graphics_InitGraphCreateParam(GRAPH_CREATE_PARAM* param) { std::memset(param, 0, sizeof(*param)); }
int Graphics_CreateGraphFromMemoryParam(const GRAPH_CREATE_PARAM*, int, int, const void*, int, const void*, int, int,
                                        int, int)
{
    return -1;
}
int Graphics_CreateGraphFromBaseImageParam(const GRAPH_CREATE_PARAM*, int, int, const BASEIMAGE*, const BASEIMAGE*,
                                           int, int, int, int)
{
    return -1;
}
GRAPH_HANDLE* Graphics_GetGraphRecord(int, int) { return nullptr; }
int QueryGraphSize(int, int*, int*) { return -1; }
int LockGraphPixels(int, int*, void**, const COLOR_FORMAT_DESC**, int) { return -1; }
int UnlockGraphPixels(int) { return -1; }
int SetGraphDiscardOnDeviceLost(int, int) { return -1; }
int SetPreserveFpuPrecision(int) { return 0; }
int System_IsStarted() { return 1; }
int MV1_FlushInstancedDraw() { return 0; }
int MV1_Physics_ReleaseModel(MV1_INST_MODEL*) { return 0; }

} // namespace Harvo

namespace {

const char VMD_HEADER[] = "Vocaloid Motion Data 0002";
const uint32_t MOTION_FRAMES = 4; // key frames are cut to this range, so that a bake stays short

// The motion a PMD or PMX input carries behind its model: from the VMD header on, or none.
struct MOTION {
    std::vector<uint8_t> Image;
    bool Present;
    bool Served;
};

// Every key frame of the motion's three key tables taken modulo MOTION_FRAMES, as far as the tables are whole.
void ShortenMotion(std::vector<uint8_t>* image)
{
    const size_t tables[3][2] = {{111, 15}, {23, 15}, {61, 0}}; // record bytes, frame offset
    size_t at = 50;
    for (const auto& table : tables) {
        if (image->size() < at + 4) return;
        uint32_t count;
        std::memcpy(&count, image->data() + at, 4);
        at += 4;
        for (uint32_t k = 0; k < count && image->size() >= at + table[0]; k++, at += table[0]) {
            uint8_t* frame = image->data() + at + table[1];
            uint32_t value;
            std::memcpy(&value, frame, 4);
            value %= MOTION_FRAMES;
            std::memcpy(frame, &value, 4);
        }
    }
}

// The application's read function of a load: the first file asked for (motion file 0 of the model, under its
// looping name) is the input's motion; every later one is missing.
int ReadMotion(const char*, void** image, int* size, void* user)
{
    MOTION* motion = static_cast<MOTION*>(user);
    if (!motion->Present || motion->Served) return -1;
    motion->Served = true;
    *image = motion->Image.data();
    *size = static_cast<int>(motion->Image.size());
    return 0;
}

int ReleaseMotion(void*, void*) { return 0; }

// A load of the image as the load road hands it over: a private copy with a zero byte behind it. With motions,
// the input is split at a VMD header: the model before it, its motion from it on, baked while the model loads.
void LoadWith(int (*loader)(const MV1_LOAD_PARAM*, int), const uint8_t* data, size_t size,
                               bool motions = false)
{
    static MOTION motion;
    motion.Present = false;
    motion.Served = false;
    motion.Image.clear();
    size_t modelSize = size;
    const uint8_t* header = motions ? static_cast<const uint8_t*>(memmem(data, size, VMD_HEADER, sizeof VMD_HEADER - 1)) : nullptr;
    if (header != nullptr) {
        modelSize = static_cast<size_t>(header - data);
        motion.Image.assign(header, data + size);
        ShortenMotion(&motion.Image);
        motion.Present = true;
    }
    std::vector<uint8_t> image(data, data + modelSize);
    image.push_back(0);
    static MV1_LOAD_PARAM param;
    static MV1_FILE_CALLBACKS callbacks;
    callbacks = MV1_FILE_CALLBACKS{ReadMotion, ReleaseMotion, &motion};
    std::memset(&param, 0, sizeof param);
    // The last byte picks the physics mode, so that every mode's path is taken; the one before it the key rate
    // and the physics sub-steps of the bake.
    param.PhysicsMode = size > 0 ? data[size - 1] % 3 : 0;
    param.VmdBakeDoubleRate = size > 1 ? data[size - 2] & 1 : 0;
    param.PhysicsPrecision = size > 1 ? (data[size - 2] >> 1) % 3 : 0;
    param.FileImage = image.data();
    param.FileSize = static_cast<int>(modelSize);
    param.FilePath = L"";
    param.FileName = L"m";
    param.FileCallbacks = &callbacks;
    int base = loader(&param, 0);
    if (base >= 0) MV1_DeleteModelBase(base);
}

#if HV_FUZZ_MODEL == 0
// The vertex streams as the MV1 reader decodes them (it checks them only
// then), each into an output of exactly the size the reader gives it.
void DecodeAsReader(const uint8_t* data, size_t size)
{
    MV1_IMAGE image;
    if (MV1_OpenImage(&image, data, size, MV1_OPEN_FOR_READER) != 0) return;
    for (int i = 0; i < image.Count[MV1_KIND_FRAME]; i++) {
        const MV1_FILE_FRAME* f = MV1_Record<MV1_FILE_FRAME>(&image, MV1_KIND_FRAME, i);
        if (f->PositionNum <= 0) continue;
        int unit = 12 + 8 * f->MaxBoneBlendNum;
        std::vector<uint8_t> positions(static_cast<size_t>(f->PositionNum) * unit);
        std::vector<float> normals(static_cast<size_t>(f->NormalNum) * 9);
        MV1_FRAME_STREAM_OUT out = {positions.data(), unit, normals.data()};
        for (int slice = 0, slices = MV1_FrameStreamSlices(f); slice < slices; slice++) {
            MV1_DecodeFrameStream(&image, f, &out, slice, slices);
        }
    }
    for (int i = 0; i < image.Count[MV1_KIND_MESH]; i++) {
        const MV1_FILE_MESH* m = MV1_Record<MV1_FILE_MESH>(&image, MV1_KIND_MESH, i);
        if (m->VertexNum <= 0) continue;
        int unit = 20 + 8 * m->UVSetUnitNum;
        std::vector<uint8_t> vertices(static_cast<size_t>(m->VertexNum) * unit);
        MV1_MESH_STREAM_OUT out = {vertices.data(), unit};
        for (int slice = 0, slices = MV1_MeshStreamSlices(m); slice < slices; slice++) {
            MV1_DecodeMeshStream(&image, m, &out, slice, slices);
        }
    }
    for (int i = 0; i < image.Count[MV1_KIND_TRIANGLE_LIST]; i++) {
        const MV1_FILE_TRIANGLE_LIST* t = MV1_Record<MV1_FILE_TRIANGLE_LIST>(&image, MV1_KIND_TRIANGLE_LIST, i);
        std::vector<int> bones(MV1_TRIANGLE_LIST_USE_BONE_MAX), vertices(static_cast<size_t>(t->VertexNum));
        std::vector<uint16_t> indices(t->IndexNum);
        MV1_LIST_STREAM_OUT out = {bones.data(), 0, 0, vertices.data(), indices.data()};
        MV1_DecodeListStream(&image, t, &out);
    }
    MV1_CloseImage(&image);
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The model core starts only where a hardware path is there to draw.
    GraphicsState.HardwareFlag = 1;
    return MV1_StartModelSystem();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs stay small so that what an image may ask for stays small too.
    if (size > (1u << 20)) return 0;
#if HV_FUZZ_MODEL == 0
    // An image announcing more than this unpacked tests the machine's memory, not the reader; the whole
    // build, which makes a model of it, runs on images of up to a megabyte unpacked.
    uint64_t unpacked = size >= 4 ? Archive_DecodeLZBounded(data + 4, size - 4, nullptr, 0xFFFFFFFFull) : 0;
    if (unpacked > (1 << 22)) return 0;
    MV1_CheckMV1File(data, size);
    DecodeAsReader(data, size);
    if (unpacked <= (1 << 20)) LoadWith(MV1_LoadMV1Model, data, size);
#elif HV_FUZZ_MODEL == 1
    LoadWith(MV1_LoadMqoModel, data, size);
#elif HV_FUZZ_MODEL == 2
    LoadWith(MV1_LoadPmdModel, data, size, true);
#elif HV_FUZZ_MODEL == 3
    LoadWith(MV1_LoadPmxModel, data, size, true);
#elif HV_FUZZ_MODEL == 4
    VMD_READ_INFO info;
    if (MV1_VMD_ReadData(&info, data, static_cast<int>(size)) == 0) MV1_VMD_TerminateReadData(&info);
    // And the file alone as a model: read again and its camera keys baked.
    // Its key frames cut as a carried motion's are, so that the bake and the key reduction stay short.
    std::vector<uint8_t> motion(data, data + size);
    ShortenMotion(&motion);
    LoadWith(MV1_LoadVmdAsModel, motion.data(), motion.size());
#elif HV_FUZZ_MODEL == 5
    LoadWith(MV1_LoadXModel, data, size);
#endif
    return 0;
}

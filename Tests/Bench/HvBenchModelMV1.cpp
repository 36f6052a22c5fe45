// Time of the MV1 reader (file image to model base) on a grid mesh of 100k
// and 1M vertices against a plain reader in the same program that only
// unpacks the image and copies its vertex streams into an array, each load
// into fresh memory; also the whole load to a model handle (device buffers and
// instance) and the image check alone. Rounds interleave the three.
#include "Harvo.h"
#include "HvArchive_.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvModelMV1.h"
#include "HvModelRead.h"
#include "HvWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const char TAG[8] = {'H', 'v', 'B', 'e', 'n', 'c', 'h', 0};
int GridSide = 0; // vertices along one side of the grid the loader makes

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int Loader(const MV1_LOAD_PARAM* p)
{
    if (p->FileSize != static_cast<int>(sizeof TAG) || std::memcmp(p->FileImage, TAG, sizeof TAG) != 0) return -1;
    MV1_READ_MODEL m;
    MV1_ReadModel_Init(&m);
    m.NameCharCode = CharCodeSettings.CharCode;
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(&m, "grid", nullptr);
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(&m, "m");
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(&m, frame);
    int side = GridSide, cells = side - 1;
    mesh->PositionNum = side * side;
    mesh->Positions = static_cast<VEC3*>(MV1_MemChainAlloc(sizeof(VEC3) * mesh->PositionNum, &m.MemChain, __FILE__, __LINE__));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) mesh->Positions[y * side + x] = VEC3{static_cast<float>(x), 0.01f * static_cast<float>((x * y) % 7), static_cast<float>(y)};
    MV1_ReadModel_SetupMeshFaces(&m, mesh, 2 * cells * cells, 3);
    for (int y = 0, f = 0; y < cells; y++) {
        for (int x = 0; x < cells; x++) {
            int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            const int corners[2][3] = {{a, c, b}, {b, c, d}};
            for (const int* t : corners) {
                MV1_READ_FACE* face = &mesh->Faces[f++];
                face->IndexNum = 3;
                for (int k = 0; k < 3; k++) face->VertexIndex[k] = t[k];
                face->MaterialIndex = 0;
            }
        }
    }
    mesh->MaterialNum = 1;
    mesh->Materials[0] = material;
    int base = MV1_ReadModel_ConvertToModelBase(p, &m, nullptr, p->FileCallbacks, 0);
    MV1_ReadModel_Terminate(&m);
    return base;
}

// Where the plain reader takes its arrays from: the library's allocator, as
// a reader of the library would, or the C++ heap.
struct BLOCKS {
    bool Library;
    uint8_t* Take(size_t bytes) const
    {
        return Library ? static_cast<uint8_t*>(Memory_Alloc(bytes, HV_HERE)) : new (std::nothrow) uint8_t[bytes];
    }
    void Give(uint8_t* block) const
    {
        if (Library) Memory_Free(block);
        else delete[] block;
    }
};

// The plain reader: the image unpacked into a fresh block and its vertex
// streams copied into a fresh array, as a reader that keeps nothing between
// loads would; the unpacked image is freed before it returns, like the MV1
// reader's. Null when the file is not what the bench wrote.
uint8_t* PlainRead(const std::vector<uint8_t>& file, const BLOCKS& blocks, size_t* bytes)
{
    *bytes = 0;
    int64_t size = Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, nullptr, 0xFFFFFFFFull - 4);
    if (size < static_cast<int64_t>(sizeof(MV1_FILE_HEAD))) return nullptr;
    uint8_t* unpacked = blocks.Take(static_cast<size_t>(size) + 4);
    if (unpacked == nullptr) return nullptr;
    MV1_FILE_HEAD head;
    uint8_t* vertices = nullptr;
    if (Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, unpacked + 4, static_cast<uint64_t>(size)) == size) {
        std::memcpy(&head, unpacked, sizeof head);
        uint64_t end = static_cast<uint64_t>(head.VertexData) + static_cast<uint64_t>(head.VertexDataSize);
        if (head.VertexDataSize >= 0 && end <= static_cast<uint64_t>(size) + 4) {
            vertices = blocks.Take(static_cast<size_t>(head.VertexDataSize) + 1);
        }
    }
    if (vertices != nullptr) {
        std::memcpy(vertices, unpacked + head.VertexData, static_cast<size_t>(head.VertexDataSize));
        *bytes = static_cast<size_t>(head.VertexDataSize);
    }
    blocks.Give(unpacked);
    return vertices;
}

// The MV1 reader alone: the image to a model base, as the load road offers it.
int ReadBase(const std::vector<uint8_t>& file)
{
    MV1_LOAD_PARAM param;
    std::memset(&param, 0, sizeof param);
    MV1_InitLoadParam(&param);
    param.FileImage = const_cast<uint8_t*>(file.data());
    param.FileSize = static_cast<int>(file.size());
    param.FilePath = L"";
    param.FileName = L"";
    return MV1_LoadMV1Model(&param, 0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    if (StartLibrary() < 0) {
        std::printf("the library did not start\n");
        return 1;
    }
    MV1AddModelLoaderFunction(Loader);
    const int sides[] = {317, 1000}; // about 100k and 1M vertices
    for (int side : sides) {
        GridSide = side;
        int model = MV1LoadModelFromImage(TAG, static_cast<int>(sizeof TAG));
        if (model < 0 || MV1WriteMV1File(model, "HvBenchModelMV1.mv1") != 0) {
            std::printf("the grid model was not made\n");
            EndLibrary();
            return 1;
        }
        MV1DeleteModelHandle(model);
        std::ifstream in("HvBenchModelMV1.mv1", std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> reader, road, check, plain, plainHeap;
        size_t copied = 0;
        const BLOCKS library = {true}, heap = {false};
        for (int run = 0; run < 3; run++) {
            auto start = Clock::now();
            int base = ReadBase(file);
            reader.push_back(Seconds(start));
            if (base < 0) {
                std::printf("the MV1 reader failed\n");
                EndLibrary();
                return 1;
            }
            MV1_DeleteModelBase(base);
            for (const BLOCKS* blocks : {&library, &heap}) {
                start = Clock::now();
                uint8_t* arrays = PlainRead(file, *blocks, &copied);
                (blocks->Library ? plain : plainHeap).push_back(Seconds(start));
                if (arrays == nullptr) {
                    std::printf("the plain reader failed\n");
                    EndLibrary();
                    return 1;
                }
                blocks->Give(arrays);
            }
            start = Clock::now();
            int loaded = MV1LoadModelFromImage(file.data(), static_cast<int>(file.size()));
            road.push_back(Seconds(start));
            if (loaded < 0) {
                std::printf("the MV1 file did not load\n");
                EndLibrary();
                return 1;
            }
            MV1DeleteModelHandle(loaded);
            start = Clock::now();
            MV1_CheckMV1File(file.data(), file.size());
            check.push_back(Seconds(start));
        }
        double r = Median(reader), q = Median(plain), h = Median(plainHeap), w = Median(road), c = Median(check);
        std::printf("%d vertices, file %zu bytes, %zu bytes of streams:\n"
                    "  MV1 reader %.2f ms, plain unpack and copy %.2f ms, ratio %.2f\n"
                    "  plain reader on the C++ heap %.2f ms (MV1 reader %.2fx)\n"
                    "  whole load to a model handle (device buffers, instance) %.2f ms (%.2fx); image check %.2f ms\n",
                    side * side, file.size(), copied, r * 1000, q * 1000, r / q, h * 1000, r / h, w * 1000, w / q,
                    c * 1000);
    }
    std::remove("HvBenchModelMV1.mv1");
    EndLibrary();
    return 0;
}

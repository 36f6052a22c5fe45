// Time of the MV1 reader (file image to model base) on a grid mesh of 100k
// and 1M vertices against a plain reader in the same program that only
// unpacks the image and copies its vertex streams into an array, each load
// into fresh memory; also the whole load to a model handle (device buffers and
// instance) and the image check alone. Rounds interleave the three. The
// process's CPU time is printed beside each reader figure: the reader may
// spread its stream work over a few threads.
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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const char TAG[8] = {'H', 'v', 'B', 'e', 'n', 'c', 'h', 0};
int GridSide = 0; // vertices along one side of the grid the loader makes

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// User and kernel time of the process so far, in seconds.
double CpuSeconds()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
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

uint8_t* Take(size_t bytes)
{
    return static_cast<uint8_t*>(Memory_Alloc(bytes, HV_HERE));
}

// The plain reader: the image unpacked into a block of its own and its vertex
// streams copied into another, from the allocator the MV1 reader uses; the
// unpacked image is freed before it returns, like the MV1 reader's. Null when
// the file is not what the bench wrote.
uint8_t* PlainRead(const std::vector<uint8_t>& file, size_t* bytes)
{
    *bytes = 0;
    int64_t size = Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, nullptr, 0xFFFFFFFFull - 4);
    if (size < static_cast<int64_t>(sizeof(MV1_FILE_HEAD))) return nullptr;
    uint8_t* unpacked = Take(static_cast<size_t>(size) + 4);
    if (unpacked == nullptr) return nullptr;
    MV1_FILE_HEAD head;
    uint8_t* vertices = nullptr;
    if (Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, unpacked + 4, static_cast<uint64_t>(size)) == size) {
        std::memcpy(&head, unpacked, sizeof head);
        uint64_t end = static_cast<uint64_t>(head.VertexData) + static_cast<uint64_t>(head.VertexDataSize);
        if (head.VertexDataSize >= 0 && end <= static_cast<uint64_t>(size) + 4) {
            vertices = Take(static_cast<size_t>(head.VertexDataSize) + 1);
        }
    }
    if (vertices != nullptr) {
        std::memcpy(vertices, unpacked + head.VertexData, static_cast<size_t>(head.VertexDataSize));
        *bytes = static_cast<size_t>(head.VertexDataSize);
    }
    Memory_Free(unpacked);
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

// An optional argument sets the number of rounds (3 by default).
int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) rounds = 3;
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
        int grid = MV1LoadModelFromImage(TAG, static_cast<int>(sizeof TAG));
        if (grid < 0 || MV1WriteMV1File(grid, "HvBenchModelMV1.mv1") != 0) {
            std::printf("the grid model was not made\n");
            EndLibrary();
            return 1;
        }
        MV1DeleteModelHandle(grid);
        std::ifstream in("HvBenchModelMV1.mv1", std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Per round: the reader, the plain reader, the whole load and the image check.
        std::vector<double> times[4], cpu[4];
        size_t copied = 0;
        int base = -1, model = -1;
        uint8_t* arrays = nullptr;
        // Each step makes its result; what it made is let go after the clock stops.
        const std::function<bool()> steps[4] = {
            [&]() { return (base = ReadBase(file)) >= 0; },
            [&]() { return (arrays = PlainRead(file, &copied)) != nullptr; },
            [&]() { return (model = MV1LoadModelFromImage(file.data(), static_cast<int>(file.size()))) >= 0; },
            [&]() { return MV1_CheckMV1File(file.data(), file.size()) == 0; },
        };
        for (int run = 0; run < rounds; run++) {
            for (int k = 0; k < 4; k++) {
                auto start = Clock::now();
                double cpuStart = CpuSeconds();
                bool ok = steps[k]();
                times[k].push_back(Seconds(start));
                cpu[k].push_back(CpuSeconds() - cpuStart);
                if (base >= 0) MV1_DeleteModelBase(base);
                if (model >= 0) MV1DeleteModelHandle(model);
                Memory_Free(arrays);
                base = model = -1;
                arrays = nullptr;
                if (!ok) {
                    std::printf("step %d of the round failed\n", k);
                    EndLibrary();
                    return 1;
                }
            }
        }
        double m[4], c[4];
        for (int k = 0; k < 4; k++) {
            m[k] = Median(times[k]) * 1000;
            c[k] = Median(cpu[k]) * 1000;
        }
        std::printf("%d vertices, file %zu bytes, %zu bytes of streams:\n"
                    "  MV1 reader %.2f ms (CPU %.1f), plain unpack and copy %.2f ms (CPU %.1f), ratio %.2f\n"
                    "  whole load to a model handle (device buffers, instance) %.2f ms; image check %.2f ms\n",
                    side * side, file.size(), copied, m[0], c[0], m[1], c[1], m[0] / m[1], m[2], m[3]);
    }
    std::remove("HvBenchModelMV1.mv1");
    EndLibrary();
    return 0;
}

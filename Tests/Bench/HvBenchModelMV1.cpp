// Time of the MV1 reader on a grid mesh of 100k and 1M vertices (the whole
// load to a model handle, and the image check alone), against a plain reader
// in the same program that only unpacks the file image and copies its vertex
// streams into an array.
#include "Harvo.h"
#include "HvArchive_.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvModelMV1.h"
#include "HvModelRead.h"
#include "HvWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The plain reader: the image unpacked and its vertex streams copied out.
size_t PlainRead(const std::vector<uint8_t>& file, std::vector<uint8_t>& unpacked, std::vector<uint8_t>& vertices)
{
    int64_t size = Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, nullptr, 0xFFFFFFFFull);
    unpacked.assign(static_cast<size_t>(size) + 4, 0);
    Archive_DecodeLZBounded(file.data() + 4, file.size() - 4, unpacked.data() + 4, static_cast<uint64_t>(size));
    MV1_FILE_HEAD head;
    std::memcpy(&head, unpacked.data(), sizeof head);
    vertices.assign(unpacked.begin() + head.VertexData, unpacked.begin() + head.VertexData + head.VertexDataSize);
    return vertices.size();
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
        std::vector<double> reader, check, plain;
        std::vector<uint8_t> unpacked, vertices;
        for (int run = 0; run < 3; run++) {
            auto start = Clock::now();
            int loaded = MV1LoadModelFromImage(file.data(), static_cast<int>(file.size()));
            reader.push_back(Seconds(start));
            if (loaded < 0) {
                std::printf("the MV1 file did not load\n");
                EndLibrary();
                return 1;
            }
            MV1DeleteModelHandle(loaded);
            start = Clock::now();
            MV1_CheckMV1File(file.data(), file.size());
            check.push_back(Seconds(start));
            start = Clock::now();
            PlainRead(file, unpacked, vertices);
            plain.push_back(Seconds(start));
        }
        double r = Median(reader), c = Median(check), q = Median(plain);
        std::printf("%d vertices, file %zu bytes: MV1 load to a model handle %.2f ms (of it the image check %.2f ms), "
                    "plain unpack and copy %.2f ms, ratio %.2f\n",
                    side * side, file.size(), r * 1000, c * 1000, q * 1000, r / q);
    }
    std::remove("HvBenchModelMV1.mv1");
    EndLibrary();
    return 0;
}

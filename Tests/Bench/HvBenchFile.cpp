// Benchmark of the file module: LZ unpacking against zlib's inflate of the same
// data, and reading a 64 MiB file through the file-access table and through
// File handles (streamed in 1 MiB reads and loaded whole) against a plain
// ReadFile loop, in the same run. Prints MB/s figures.
#include "HvArchive_.h"
#include "HvFile.h"
#include "HvFileHandle.h"

#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

using namespace Harvo;

namespace {

double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Asset-like data: text runs, noise blocks and repeats of earlier blocks.
std::vector<uint8_t> MakeData(size_t size)
{
    static const char* words[] = {"vertex ", "normal ", "texture ", "frame ", "bone ", "weight ", "0.25 ", "1.0 ",
                                  "-0.5 ", "material\n"};
    std::mt19937 random(7);
    std::vector<uint8_t> out;
    out.reserve(size + 8192);
    while (out.size() < size) {
        uint32_t kind = random() % 10;
        size_t length = 256 + random() % 4096;
        if (kind < 3) {
            for (size_t i = 0; i < length; i++) out.push_back(uint8_t(random()));
        } else if (kind < 6 && out.size() > 65536) {
            size_t from = out.size() - length - random() % 60000;
            for (size_t i = 0; i < length; i++) out.push_back(out[from + i]);
        } else {
            while (length > 0) {
                const char* w = words[random() % 10];
                for (; *w && length > 0; w++, length--) out.push_back(uint8_t(*w));
            }
        }
    }
    out.resize(size);
    return out;
}

template <typename F>
double BestOf(int runs, F body)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        double start = Seconds();
        body();
        double elapsed = Seconds() - start;
        if (elapsed < best) best = elapsed;
    }
    return best;
}

void BenchCodecs()
{
    const size_t size = 16 * 1024 * 1024;
    std::vector<uint8_t> data = MakeData(size);
    double start = Seconds();
    std::vector<uint8_t> packed(Archive_EncodeLZ(data.data(), uint32_t(size), nullptr));
    Archive_EncodeLZ(data.data(), uint32_t(size), packed.data());
    double packTime = Seconds() - start;

    uLongf zipSize = compressBound(uLong(size));
    std::vector<uint8_t> zipped(zipSize);
    compress2(zipped.data(), &zipSize, data.data(), uLong(size), 6);
    zipped.resize(zipSize);

    std::vector<uint8_t> out(size);
    double lz = BestOf(5, [&] { Archive_DecodeLZ(packed.data(), out.data()); });
    bool lzOk = out == data;
    double inflateTime = BestOf(5, [&] {
        uLongf outSize = uLongf(size);
        uncompress(out.data(), &outSize, zipped.data(), uLong(zipped.size()));
    });
    bool zOk = out == data;
    double mb = double(size) / (1024.0 * 1024.0);
    printf("data: %.0f MiB, LZ packed %.1f%% in %.2f s, zlib level 6 %.1f%%\n", mb, 100.0 * packed.size() / size,
           packTime, 100.0 * zipped.size() / size);
    printf("LZ unpack:    %8.1f MB/s %s\n", mb / lz, lzOk ? "" : "(MISMATCH)");
    printf("zlib inflate: %8.1f MB/s %s\n", mb / inflateTime, zOk ? "" : "(MISMATCH)");
}

void BenchFileRead()
{
    const size_t size = 64 * 1024 * 1024;
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    swprintf(path, MAX_PATH, L"%lshvbenchfile.bin", folder);
    std::vector<uint8_t> data = MakeData(size);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, data.data(), DWORD(size), &written, nullptr);
    CloseHandle(file);

    std::vector<uint8_t> buffer(size);
    const size_t chunk = 1 << 20;
    double table = BestOf(3, [&] {
        uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
        for (size_t at = 0; at < size; at += chunk) File_SourceRead(buffer.data() + at, 1, chunk, stream);
        File_SourceClose(stream);
    });
    double plain = BestOf(3, [&] {
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD read = 0;
        for (size_t at = 0; at < size; at += chunk) ReadFile(h, buffer.data() + at, DWORD(chunk), &read, nullptr);
        CloseHandle(h);
    });
    File_Initialize();
    bool handleOk = true;
    double streamed = BestOf(3, [&] {
        int handle = OpenFileToHandleW(path, 0, 0);
        for (size_t at = 0; at < size; at += chunk) {
            if (ReadFileHandle(buffer.data() + at, int(chunk), handle) != int(chunk)) handleOk = false;
        }
        CloseFileHandle(handle);
    });
    handleOk = handleOk && buffer == data;
    double whole = BestOf(3, [&] {
        int handle = LoadFileToHandleW(path, 0);
        if (GetLoadedFileSize(handle) != int64_t(size)) handleOk = false;
        CloseFileHandle(handle);
    });
    File_Terminate();
    DeleteFileW(path);
    double mb = double(size) / (1024.0 * 1024.0);
    printf("64 MiB read through the file-access table: %8.1f MB/s\n", mb / table);
    printf("64 MiB read through a File handle:         %8.1f MB/s %s\n", mb / streamed, handleOk ? "" : "(MISMATCH)");
    printf("64 MiB loaded whole into a File handle:    %8.1f MB/s\n", mb / whole);
    printf("64 MiB read with a plain ReadFile loop:    %8.1f MB/s\n", mb / plain);
}

} // namespace

int main()
{
    BenchCodecs();
    BenchFileRead();
    return 0;
}

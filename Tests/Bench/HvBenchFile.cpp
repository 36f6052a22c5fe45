// Benchmark of the file module in one run, medians of three interleaved rounds:
// the LZ codec against zlib level 6 (packing and unpacking) on asset-like data,
// on text mixed with fixed-size binary records and on the text alone, and
// reading a 64 MiB file through the file-access table and through File handles
// (streamed in 1 MiB reads and loaded whole) against a plain ReadFile loop.
// Prints MB/s figures.
#include "HvArchive_.h"
#include "HvFile.h"
#include "HvFileHandle.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

// An odd count, so Median has a true middle value: index 1 of the three sorted times.
const int ROUNDS = 3;

// The counter starts at an arbitrary point, so a value means something only when an earlier one is
// subtracted from it, as TimePair does.
double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Works on its own copy, so the sort leaves the caller's samples in order. The vector must not be
// empty; an even count would give the upper of the two middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times the two bodies in interleaved rounds; the median seconds of each.
void TimePair(const std::function<void()>& a, const std::function<void()>& b, double* aSeconds, double* bSeconds)
{
    std::vector<double> as, bs;
    // The bodies alternate within each round, so a slow spell of the machine tends to touch both.
    // Body b runs last, and callers that look at a shared buffer afterwards see what b left in it.
    for (int round = 0; round < ROUNDS; round++) {
        double start = Seconds();
        a();
        as.push_back(Seconds() - start);
        start = Seconds();
        b();
        bs.push_back(Seconds() - start);
    }
    *aSeconds = Median(as);
    *bSeconds = Median(bs);
}

// Asset-like data: text runs, noise blocks and repeats of earlier blocks.
std::vector<uint8_t> MakeAssetData(size_t size)
{
    static const char* words[] = {"vertex ", "normal ", "texture ", "frame ", "bone ", "weight ", "0.25 ", "1.0 ",
                                  "-0.5 ", "material\n"};
    // A fixed seed and plain remainders instead of library distributions give the same bytes on
    // every run.
    std::mt19937 random(7);
    std::vector<uint8_t> out;
    // A block is at most 256 + 4095 = 4351 bytes, so the last one overshoots by less than the 8192
    // spare bytes and the vector never reallocates.
    out.reserve(size + 8192);
    while (out.size() < size) {
        // Of ten kinds, 0 to 2 make noise, 3 to 5 repeat earlier bytes and the rest write words.
        // Kinds 3 to 5 also write words until more than 65536 bytes exist.
        uint32_t kind = random() % 10;
        size_t length = 256 + random() % 4096;
        if (kind < 3) {
            for (size_t i = 0; i < length; i++) out.push_back(uint8_t(random()));
        } else if (kind < 6 && out.size() > 65536) {
            // Reaches back at most 4351 + 59999 = 64350 bytes, less than the 65536 tested above,
            // so the subtraction cannot wrap below zero. The copied range ends at or before the
            // old end, so it never reads bytes added by this same loop.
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

// The library's own source files (real text of about 3 MB), in name order.
std::vector<uint8_t> ReadDocumentText()
{
    std::vector<uint8_t> text;
    std::string folder = HV_BENCH_TEXT_DIR;
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*.cpp").c_str(), &found);
    // With no matching file the text stays empty, and main then skips both text cases by its size
    // test.
    if (search == INVALID_HANDLE_VALUE) return text;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search returns names in an order that depends on the file system; sorting keeps the
    // joined text the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FILE* file = fopen((folder + "/" + name).c_str(), "rb");
        if (file == nullptr) continue;
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) text.insert(text.end(), buffer, buffer + got);
        fclose(file);
    }
    return text;
}

// Passages of the text in order, each followed by a run of 32-byte records
// (an id, a kind, three coordinates on a random walk, a weight, flags, padding).
std::vector<uint8_t> MakeMixedData(size_t size, const std::vector<uint8_t>& text)
{
    std::mt19937 random(11);
    std::vector<uint8_t> out;
    out.reserve(size + 65536);
    uint32_t id = 0;
    float x = 0, y = 0;
    size_t at = 0;
    while (out.size() < size) {
        size_t length = 200 + random() % 3000;
        // Starts again at the beginning when the passage would run past the end. This needs a text
        // of at least 3199 bytes, the longest passage, which main's 65536-byte minimum guarantees.
        if (at + length > text.size()) at = 0;
        out.insert(out.end(), text.begin() + at, text.begin() + at + length);
        at += length;
        for (int records = 1 + random() % 40; records > 0; records--) {
            // The cast to int comes before the subtraction because the generator's values are
            // unsigned: 0 to 199 becomes -100 to 99, a step of -1.00 to 0.99.
            x += float(int(random() % 200) - 100) * 0.01f;
            y += float(int(random() % 200) - 100) * 0.01f;
            float z = float(random() % 16), weight = 1.0f;
            // Braced initialisers are evaluated from left to right, so the random draws keep a
            // fixed order. The zeros at 2 to 5 are placeholders for the float bits copied in
            // below.
            uint32_t fields[8] = {id++, random() % 6, 0, 0, 0, 0, 1u << (random() % 4), 0};
            memcpy(&fields[2], &x, 4);
            memcpy(&fields[3], &y, 4);
            memcpy(&fields[4], &z, 4);
            memcpy(&fields[5], &weight, 4);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fields);
            out.insert(out.end(), bytes, bytes + sizeof(fields));
        }
    }
    out.resize(size);
    return out;
}

void BenchCodecs(const char* name, const std::vector<uint8_t>& data)
{
    size_t size = data.size();
    // The encoder is not told the size of its output buffer, so the spare room has to be there
    // beforehand: 16 MiB of input gets 65536 bytes over its own size, plus the header and 16.
    std::vector<uint8_t> packed(size + size / 256 + ARCHIVE_LZ_HEADER_SIZE + 16);
    uLongf zipBound = compressBound(uLong(size));
    std::vector<uint8_t> zipped(zipBound);
    uint32_t packedSize = 0;
    uLongf zipSize = 0;
    double pack = 0, deflate = 0;
    TimePair([&] { packedSize = Archive_EncodeLZ(data.data(), uint32_t(size), packed.data()); },
             [&] {
                 // compress2 reads the capacity from this variable and overwrites it with the
                 // packed size, so it must be set again each round.
                 zipSize = zipBound;
                 compress2(zipped.data(), &zipSize, data.data(), uLong(size), 6);
             },
             &pack, &deflate);

    std::vector<uint8_t> out(size);
    // The round trip is checked outside the timing, through the decoder that takes an output
    // limit, and before the zlib body below overwrites the same buffer.
    bool lzOk = Archive_DecodeLZBounded(packed.data(), packedSize, out.data(), size) == int64_t(size) && out == data;
    double unpack = 0, inflate = 0;
    TimePair([&] { Archive_DecodeLZ(packed.data(), out.data()); },
             [&] {
                 uLongf outSize = uLongf(size);
                 uncompress(out.data(), &outSize, zipped.data(), zipSize);
             },
             &unpack, &inflate);
    // The zlib body ran last in each round, so the buffer now holds its output; the LZ result was
    // judged earlier.
    bool zOk = out == data;
    double mb = double(size) / (1024.0 * 1024.0);
    printf("%s: %.0f MiB; LZ %u bytes (%.1f%%), zlib level 6 %lu bytes (%.1f%%)\n", name, mb, packedSize,
           100.0 * packedSize / size, static_cast<unsigned long>(zipSize), 100.0 * zipSize / size);
    // The ratio is zlib's time over LZ's, so above 1 means LZ is faster: 2.0 s against 0.5 s
    // prints 4.00.
    printf("  LZ pack:      %8.1f MB/s  zlib level 6: %8.1f MB/s  ratio %.2f%s\n", mb / pack, mb / deflate,
           deflate / pack, lzOk ? "" : " (ROUND TRIP FAILED)");
    printf("  LZ unpack:    %8.1f MB/s  zlib inflate: %8.1f MB/s  ratio %.2f%s\n", mb / unpack, mb / inflate,
           inflate / unpack, zOk ? "" : " (MISMATCH)");
}

void BenchFileRead()
{
    // A whole number of 1 MiB chunks, so the 64 reads of each loop end exactly at the end of the
    // buffer.
    const size_t size = 64 * 1024 * 1024;
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    swprintf(path, MAX_PATH, L"%lshvbenchfile.bin", folder);
    std::vector<uint8_t> data = MakeAssetData(size);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, data.data(), DWORD(size), &written, nullptr);
    // The file was opened without sharing, so it has to be closed before any reader can open it.
    CloseHandle(file);

    std::vector<uint8_t> buffer(size);
    const size_t chunk = 1 << 20;
    // Opening and closing are part of the timed work, as in the three library bodies. The loop is
    // timed again beside each of them, so every printed row has its own plain figure.
    auto plainLoop = [&] {
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD read = 0;
        for (size_t at = 0; at < size; at += chunk) ReadFile(h, buffer.data() + at, DWORD(chunk), &read, nullptr);
        CloseHandle(h);
    };
    File_Initialize();
    bool handleOk = true;
    double table = 0, streamed = 0, whole = 0, plain[3] = {};
    TimePair(
        [&] {
            uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
            for (size_t at = 0; at < size; at += chunk) File_SourceRead(buffer.data() + at, 1, chunk, stream);
            File_SourceClose(stream);
        },
        plainLoop, &table, &plain[0]);
    TimePair(
        [&] {
            int handle = OpenFileToHandleW(path, 0, 0);
            for (size_t at = 0; at < size; at += chunk) {
                // A short or failed read does not stop the loop; it only clears the flag that is
                // printed with the result.
                if (ReadFileHandle(buffer.data() + at, int(chunk), handle) != int(chunk)) handleOk = false;
            }
            CloseFileHandle(handle);
        },
        plainLoop, &streamed, &plain[1]);
    handleOk = handleOk && buffer == data;
    TimePair(
        [&] {
            int handle = LoadFileToHandleW(path, 0);
            if (GetLoadedFileSize(handle) != int64_t(size)) handleOk = false;
            CloseFileHandle(handle);
        },
        plainLoop, &whole, &plain[2]);
    // Comes after the last handle is closed, and the temporary file is deleted once nothing holds
    // it open.
    File_Terminate();
    DeleteFileW(path);
    double mb = double(size) / (1024.0 * 1024.0);
    const char* names[] = {"read through the file-access table", "read through a File handle",
                           "loaded whole into a File handle"};
    double times[] = {table, streamed, whole};
    for (int i = 0; i < 3; i++) {
        printf("64 MiB %-36s %8.1f MB/s  plain ReadFile loop %8.1f MB/s  ratio %.2f%s\n", names[i], mb / times[i],
               mb / plain[i], plain[i] / times[i], i == 1 && !handleOk ? " (MISMATCH)" : "");
    }
}

} // namespace

int main()
{
    BenchCodecs("asset-like data", MakeAssetData(16 * 1024 * 1024));
    std::vector<uint8_t> text = ReadDocumentText();
    // Besides catching a missing folder, this keeps MakeMixedData from cutting a passage longer
    // than the whole text.
    if (text.size() < 65536) {
        printf("no document text under %s\n", HV_BENCH_TEXT_DIR);
    } else {
        BenchCodecs("text and 32-byte records", MakeMixedData(16 * 1024 * 1024, text));
        // Each passage once: the repeats are all near, as in a single text file.
        BenchCodecs("text alone", text);
    }
    BenchFileRead();
    return 0;
}

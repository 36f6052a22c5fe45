// Test fixtures of the file tests: the shared archive writer with the
// library's codecs, test bytes and a scratch directory.
#include "HvArchiveWriter.h"

#include "HvArchive_.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace HarvoTest {

using namespace Harvo;

namespace {

// Makes the data the file tests work on: repeatable bytes, archives packed from them and a folder
// to write both into. BuildArchive only fills in this codec table before handing over to the
// shared writer. The random byte makers draw from a std::mt19937 started with the caller's seed,
// so equal arguments give equal bytes on each run.
const HarvoArchive::ArchiveCodecs LIBRARY_CODECS = {Archive_EncodeLZ, Archive_EncodeHuffman, Archive_MakeKey,
                                                    Archive_ApplyKey, ARCHIVE_FILLER_TEXT};

} // namespace

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveInput>& inputs, ArchiveOptions options,
                                  ArchiveLayout* layout)
{
    if (options.Codecs == nullptr) options.Codecs = &LIBRARY_CODECS;
    return HarvoArchive::WriteArchive(inputs, options, layout);
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(count);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
}

std::vector<uint8_t> TextBytes(size_t count, uint32_t seed)
{
    static const char* words[] = {"the ", "archive ", "reads ", "files ", "from ", "packed ", "data ", "and ",
                                  "streams ", "them\n", "quickly, ", "game ", "sprite ", "sound "};
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    // The last word can overshoot by at most 8 bytes, as the longest has 9, so 16 spare bytes
    // avoid a reallocation.
    out.reserve(count + 16);
    while (out.size() < count) {
        const char* w = words[random() % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(count);
    return out;
}

std::vector<uint8_t> AssetBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    out.reserve(count + 8192);
    while (out.size() < count) {
        uint32_t kind = random() % 10;
        size_t length = 512 + random() % 4096;
        // Repeats wait for 8192 bytes of output. A block has at most 512 + 4095 = 4607 bytes, so
        // the subtraction below cannot wrap and the modulus cannot be zero.
        if (kind < 5 || out.size() < 8192) {
            std::vector<uint8_t> block = RandomBytes(length, random());
            out.insert(out.end(), block.begin(), block.end());
        } else {
            // At least one whole length back, so the source ends before the copy begins: with
            // 10000 bytes out and a length of 1000, back is 1000 to 9999 and from is 1 to 9000.
            size_t back = length + random() % (out.size() - length < 600000 ? out.size() - length : 600000);
            size_t from = out.size() - back;
            for (size_t i = 0; i < length; i++) out.push_back(out[from + i]);
        }
    }
    out.resize(count);
    return out;
}

ScratchDirectory::ScratchDirectory()
{
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"hvfiletest" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(counter++);
    if (!path_.empty() && path_.back() == L'\\') path_.pop_back();
    // Process ids are reused, so a folder left by an earlier run may have this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory()
{
    // With an error code remove_all does not throw on file errors; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::wstring& relative, const std::vector<uint8_t>& data) const
{
    std::filesystem::path full = std::filesystem::path(Join(relative));
    std::filesystem::create_directories(full.parent_path());
    // Text mode would turn each 0x0A byte into two on Windows and damage an archive.
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

} // namespace HarvoTest

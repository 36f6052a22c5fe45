// A packed-archive writer for the tests: lays out the data area after the
// 64-byte header and the header block (name table, file table, directory
// table) last, packs and keys with the library's own codecs.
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

struct Node {
    std::string Name;
    bool Directory = false;
    const ArchiveInput* Input = nullptr;
    std::vector<int> Children;
    int Parent = -1;
    uint64_t NameOffset = 0;
    uint64_t DirectoryOffset = 0;   // for directories
    uint64_t FirstFileOffset = 0;   // for directories
    uint64_t OwnEntryOffset = 0;    // offset of the node's own file entry
};

std::vector<uint8_t> SearchForm(const std::string& name)
{
    std::vector<uint8_t> form(name.begin(), name.end());
    for (auto& c : form) {
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    }
    size_t units = form.size() / 4 + 1;
    form.resize(units * 4, 0);
    return form;
}

template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, const T& value)
{
    if (out.size() < at + sizeof(T)) out.resize(at + sizeof(T));
    memcpy(out.data() + at, &value, sizeof(T));
}

std::vector<uint8_t> EncodeLZ(const std::vector<uint8_t>& data)
{
    uint32_t size = Archive_EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), nullptr);
    std::vector<uint8_t> out(size);
    Archive_EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), out.data());
    return out;
}

std::vector<uint8_t> EncodeHuffman(const std::vector<uint8_t>& data)
{
    uint64_t size = Archive_EncodeHuffman(data.data(), data.size(), nullptr);
    std::vector<uint8_t> out(size);
    Archive_EncodeHuffman(data.data(), data.size(), out.data());
    return out;
}

std::vector<uint8_t> FinishArchive(const std::vector<uint8_t>& block, uint64_t fileTable, uint64_t directoryTable,
                                   const std::vector<uint8_t>& data, const ArchiveOptions& options)
{
    std::vector<uint8_t> stored = block;
    if (!options.HeaderUnpacked) stored = EncodeHuffman(EncodeLZ(block));
    if (!options.NoKey) {
        unsigned char key[7];
        const char* text = options.KeyText ? options.KeyText : ARCHIVE_FILLER_TEXT;
        Archive_MakeKey(text, strlen(text), key);
        Archive_ApplyKey(stored.data(), static_cast<int64_t>(stored.size()), 0, key);
    }
    ARCHIVE_HEADER header = {};
    header.Magic[0] = 'H';
    header.Magic[1] = 'V';
    header.Version = 8;
    header.HeaderBlockSize = static_cast<uint32_t>(block.size());
    header.DataOffset = sizeof(ARCHIVE_HEADER);
    header.HeaderBlockOffset = sizeof(ARCHIVE_HEADER) + data.size();
    header.FileTableOffset = fileTable;
    header.DirectoryTableOffset = directoryTable;
    header.NameCodePage = options.CodePage;
    header.Flags = (options.NoKey ? ARCHIVE_FLAG_NO_KEY : 0) | (options.HeaderUnpacked ? ARCHIVE_FLAG_HEADER_UNPACKED : 0);
    header.HuffmanPortion = options.HuffmanPortion;
    std::vector<uint8_t> out(sizeof(header) + data.size() + stored.size());
    memcpy(out.data(), &header, sizeof(header));
    if (!data.empty()) memcpy(out.data() + sizeof(header), data.data(), data.size());
    if (!stored.empty()) memcpy(out.data() + sizeof(header) + data.size(), stored.data(), stored.size());
    return out;
}

} // namespace

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveInput>& inputs, const ArchiveOptions& options,
                                  ArchiveLayout* layout)
{
    std::vector<Node> nodes(1);
    nodes[0].Directory = true;
    for (const ArchiveInput& input : inputs) {
        int at = 0;
        size_t start = 0;
        for (;;) {
            size_t slash = input.Path.find('/', start);
            std::string part = input.Path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            bool isDirectory = slash != std::string::npos;
            if (part.empty()) break;
            int found = -1;
            for (int child : nodes[at].Children) {
                if (nodes[child].Name == part && nodes[child].Directory == isDirectory) found = child;
            }
            if (found < 0) {
                Node node;
                node.Name = part;
                node.Directory = isDirectory;
                node.Parent = at;
                if (!isDirectory) node.Input = &input;
                nodes.push_back(node);
                found = static_cast<int>(nodes.size()) - 1;
                nodes[at].Children.push_back(found);
            }
            at = found;
            if (!isDirectory) break;
            start = slash + 1;
        }
    }

    // Name table.
    std::vector<uint8_t> names;
    for (size_t i = 1; i < nodes.size(); i++) {
        std::vector<uint8_t> form = SearchForm(nodes[i].Name);
        uint16_t parity = 0;
        for (uint8_t b : form) parity = static_cast<uint16_t>(parity + b);
        nodes[i].NameOffset = names.size();
        Put(names, names.size(), static_cast<uint16_t>(form.size() / 4));
        Put(names, names.size(), parity);
        names.insert(names.end(), form.begin(), form.end());
        names.insert(names.end(), nodes[i].Name.begin(), nodes[i].Name.end());
        names.push_back(0);
    }
    while (names.size() % 8) names.push_back(0);

    // Directories in breadth-first order; file entries of one directory together.
    std::vector<int> directories = {0};
    for (size_t k = 0; k < directories.size(); k++) {
        for (int child : nodes[directories[k]].Children) {
            if (nodes[child].Directory) directories.push_back(child);
        }
    }
    uint64_t fileEntries = sizeof(ARCHIVE_FILE_ENTRY);  // entry 0 stands for the root
    for (size_t k = 0; k < directories.size(); k++) {
        Node& d = nodes[directories[k]];
        d.DirectoryOffset = k * sizeof(ARCHIVE_DIR_ENTRY);
        d.FirstFileOffset = fileEntries;
        for (size_t c = 0; c < d.Children.size(); c++) {
            nodes[d.Children[c]].OwnEntryOffset = fileEntries + c * sizeof(ARCHIVE_FILE_ENTRY);
        }
        fileEntries += d.Children.size() * sizeof(ARCHIVE_FILE_ENTRY);
    }

    std::vector<uint8_t> data;
    std::vector<uint8_t> fileTable(fileEntries, 0);
    const uint64_t portion = options.HuffmanPortion;
    for (size_t i = 1; i < nodes.size(); i++) {
        Node& n = nodes[i];
        ARCHIVE_FILE_ENTRY entry = {};
        entry.NameOffset = n.NameOffset;
        entry.CreationTime = 132000000000000000ull;
        entry.LastWriteTime = 132000000000000000ull;
        entry.LZSize = ARCHIVE_ABSENT;
        entry.HuffmanSize = ARCHIVE_ABSENT;
        if (n.Directory) {
            entry.Attributes = ARCHIVE_ATTRIBUTE_DIRECTORY;
            entry.DataOffset = n.DirectoryOffset;
        } else {
            entry.Attributes = 0x20;
            const ArchiveInput& input = *n.Input;
            entry.Size = input.Data.size();
            std::vector<uint8_t> body = input.Data;
            if (input.Lz) {
                body = EncodeLZ(input.Data);
                entry.LZSize = body.size();
            }
            if (input.Huffman && !body.empty()) {
                uint64_t L = body.size();
                if (portion == 255 || L <= portion * 2048) {
                    body = EncodeHuffman(body);
                    entry.HuffmanSize = body.size();
                } else {
                    std::vector<uint8_t> ends(body.begin(), body.begin() + portion * 1024);
                    ends.insert(ends.end(), body.end() - portion * 1024, body.end());
                    std::vector<uint8_t> coded = EncodeHuffman(ends);
                    entry.HuffmanSize = coded.size();
                    coded.insert(coded.end(), body.begin() + portion * 1024, body.end() - portion * 1024);
                    body = coded;
                }
            }
            if (!options.NoKey) {
                std::string keyText = options.KeyText ? options.KeyText : ARCHIVE_FILLER_TEXT;
                for (int at = static_cast<int>(i); at > 0; at = nodes[at].Parent) {
                    std::vector<uint8_t> form = SearchForm(nodes[at].Name);
                    keyText.append(reinterpret_cast<const char*>(form.data()), strnlen((const char*)form.data(), form.size()));
                }
                unsigned char key[7];
                Archive_MakeKey(keyText.data(), keyText.size(), key);
                Archive_ApplyKey(body.data(), static_cast<int64_t>(body.size()), static_cast<int64_t>(entry.Size), key);
            }
            entry.DataOffset = data.size();
            data.insert(data.end(), body.begin(), body.end());
        }
        memcpy(fileTable.data() + n.OwnEntryOffset, &entry, sizeof(entry));
    }

    std::vector<uint8_t> directoryTable(directories.size() * sizeof(ARCHIVE_DIR_ENTRY));
    for (size_t k = 0; k < directories.size(); k++) {
        const Node& d = nodes[directories[k]];
        ARCHIVE_DIR_ENTRY entry;
        entry.FileEntryOffset = directories[k] == 0 ? 0 : d.OwnEntryOffset;
        entry.ParentOffset = d.Parent < 0 ? ARCHIVE_ABSENT : nodes[d.Parent].DirectoryOffset;
        entry.FileCount = d.Children.size();
        entry.FirstFileOffset = d.FirstFileOffset;
        memcpy(directoryTable.data() + k * sizeof(entry), &entry, sizeof(entry));
    }

    std::vector<uint8_t> block = names;
    uint64_t fileTableOffset = block.size();
    block.insert(block.end(), fileTable.begin(), fileTable.end());
    uint64_t directoryTableOffset = block.size();
    block.insert(block.end(), directoryTable.begin(), directoryTable.end());
    if (layout) {
        layout->HeaderBlockSize = block.size();
        layout->FileTableOffset = fileTableOffset;
        layout->DirectoryTableOffset = directoryTableOffset;
        layout->HeaderBlock = block;
    }
    return FinishArchive(block, fileTableOffset, directoryTableOffset, data, options);
}

std::vector<uint8_t> BuildArchiveWithHeaderBlock(const std::vector<uint8_t>& block, uint64_t fileTableOffset,
                                                 uint64_t directoryTableOffset, const std::vector<uint8_t>& data)
{
    ArchiveOptions options;
    options.NoKey = true;
    options.HeaderUnpacked = true;
    return FinishArchive(block, fileTableOffset, directoryTableOffset, data, options);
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
        if (kind < 5 || out.size() < 8192) {
            std::vector<uint8_t> block = RandomBytes(length, random());
            out.insert(out.end(), block.begin(), block.end());
        } else {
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
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::wstring& relative, const std::vector<uint8_t>& data) const
{
    std::filesystem::path full = std::filesystem::path(Join(relative));
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

} // namespace HarvoTest

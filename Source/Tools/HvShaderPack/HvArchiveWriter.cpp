// The packed-archive writer of the build tools and the tests: lays out the
// data area after the 64-byte header and the header block (name table, file
// table, directory table) last; packs and keys with the codecs it is given.
#include "HvArchiveWriter.h"

#include <algorithm>
#include <cstring>

namespace HarvoArchive {

using namespace Harvo;

namespace {

// WriteArchive grows a tree of these nodes from the input paths, then makes passes over it: names
// first, then the table offsets, then file bodies with their entries, then directory entries. The
// offsets have to be settled before entries are written, because entries refer to one another by
// them. Nodes link by index, with the unnamed root at 0, and Input points into the caller's list.
// FinishArchive then packs and keys the header block and joins header, data and block.
struct Node {
    std::string Name;
    bool Directory = false;
    const ArchiveInput* Input = nullptr;
    std::vector<int> Children;
    int Parent = -1;
    uint64_t NameOffset = 0;
    // Counted in bytes from the start of the directory table; the two offsets below count from the
    // start of the file table.
    uint64_t DirectoryOffset = 0;   // for directories
    uint64_t FirstFileOffset = 0;   // for directories
    uint64_t OwnEntryOffset = 0;    // offset of the node's own file entry
};

// Only ASCII letters are raised, so the bytes of multi-byte UTF-8 characters stay as they are.
std::vector<uint8_t> SearchForm(const std::string& name)
{
    std::vector<uint8_t> form(name.begin(), name.end());
    for (auto& c : form) {
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    }
    // The extra unit guarantees at least one closing zero: "abc" takes 4 bytes, while "text" takes
    // 8, four of them zero.
    size_t units = form.size() / 4 + 1;
    form.resize(units * 4, 0);
    return form;
}

// Copies the raw bytes of value, so T must be a plain type. Passing out.size() as the position
// appends.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, const T& value)
{
    if (out.size() < at + sizeof(T)) out.resize(at + sizeof(T));
    memcpy(out.data() + at, &value, sizeof(T));
}

// The first call, with a null output, only asks for the size; the second fills a buffer of exactly
// that size, so both must agree.
std::vector<uint8_t> EncodeLZ(const ArchiveCodecs& codecs, const std::vector<uint8_t>& data)
{
    uint32_t size = codecs.EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), nullptr);
    std::vector<uint8_t> out(size);
    codecs.EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), out.data());
    return out;
}

std::vector<uint8_t> EncodeHuffman(const ArchiveCodecs& codecs, const std::vector<uint8_t>& data)
{
    uint64_t size = codecs.EncodeHuffman(data.data(), data.size(), nullptr);
    std::vector<uint8_t> out(size);
    codecs.EncodeHuffman(data.data(), data.size(), out.data());
    return out;
}

// The key text as the reader keeps it: at most 63 bytes.
std::string KeyTextOf(const ArchiveOptions& options)
{
    // The cut comes before WriteArchive appends entry names, so a text of 70 bytes gives the same
    // keys as its first 63.
    std::string text = options.KeyText ? options.KeyText : options.Codecs->DefaultKeyText;
    return text.substr(0, 63);
}

// The data comes in already coded and keyed; only the header block is treated here. Packing goes
// before keying, and a reader has to undo them in reverse.
std::vector<uint8_t> FinishArchive(const std::vector<uint8_t>& block, uint64_t fileTable, uint64_t directoryTable,
                                   const std::vector<uint8_t>& data, const ArchiveOptions& options)
{
    std::vector<uint8_t> stored = block;
    // With HeaderUnpacked and NoKey both set, Codecs is not touched here, which is why it may be
    // null for plain archives.
    if (!options.HeaderUnpacked) stored = EncodeHuffman(*options.Codecs, EncodeLZ(*options.Codecs, block));
    if (!options.NoKey) {
        unsigned char key[7];
        std::string text = KeyTextOf(options);
        options.Codecs->MakeKey(text.data(), text.size(), key);
        options.Codecs->ApplyKey(stored.data(), static_cast<int64_t>(stored.size()), 0, key);
    }
    ARCHIVE_HEADER header = {};
    header.Magic[0] = 'H';
    header.Magic[1] = 'V';
    header.Version = 8;
    // This is the unpacked size. The stored size is not written to the header; it follows from the
    // block being the last thing in the archive.
    header.HeaderBlockSize = static_cast<uint32_t>(block.size());
    header.DataOffset = sizeof(ARCHIVE_HEADER);
    header.HeaderBlockOffset = sizeof(ARCHIVE_HEADER) + data.size();
    // Both table offsets count from the start of the unpacked header block, not from the start of
    // the archive.
    header.FileTableOffset = fileTable;
    header.DirectoryTableOffset = directoryTable;
    header.NameCodePage = options.CodePage;
    header.Flags = (options.NoKey ? ARCHIVE_FLAG_NO_KEY : 0) | (options.HeaderUnpacked ? ARCHIVE_FLAG_HEADER_UNPACKED : 0);
    header.HuffmanPortion = options.HuffmanPortion;
    std::vector<uint8_t> out(sizeof(header) + data.size() + stored.size());
    memcpy(out.data(), &header, sizeof(header));
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!data.empty()) memcpy(out.data() + sizeof(header), data.data(), data.size());
    if (!stored.empty()) memcpy(out.data() + sizeof(header) + data.size(), stored.data(), stored.size());
    return out;
}

} // namespace

// When two inputs name the same file, the first one supplies the data and the later one adds
// nothing.
std::vector<uint8_t> WriteArchive(const std::vector<ArchiveInput>& inputs, const ArchiveOptions& options,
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
            // "DIR/" gives the part "DIR" and then an empty one, which ends the walk with the
            // directory made and no file in it.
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
                // This may move all nodes in memory, so the parent is looked up again by index
                // afterwards.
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
    // Each record holds the form's length in 4-byte units, the 16-bit wrapping sum of its bytes,
    // the form, and the name as given with a closing zero. "ab" gives 1, 65 + 66 = 131, "AB" with
    // two zeros, then "ab" and its zero: 11 bytes.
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
    // The list grows while it is walked, so the loop goes by index and reads the size anew each
    // round.
    for (size_t k = 0; k < directories.size(); k++) {
        for (int child : nodes[directories[k]].Children) {
            if (nodes[child].Directory) directories.push_back(child);
        }
    }
    uint64_t fileEntries = sizeof(ARCHIVE_FILE_ENTRY);  // entry 0 stands for the root
    // If the root has two children, they take entries 1 and 2, and the run of the next directory
    // starts at entry 3.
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
    // The loop below starts at node 1, so the root's entry keeps these zeros.
    std::vector<uint8_t> fileTable(fileEntries, 0);
    const uint64_t portion = options.HuffmanPortion;
    // Bodies are laid down in the order the paths first appeared, while each entry goes to the
    // slot computed above.
    for (size_t i = 1; i < nodes.size(); i++) {
        Node& n = nodes[i];
        ARCHIVE_FILE_ENTRY entry = {};
        entry.NameOffset = n.NameOffset;
        uint64_t time = n.Input ? n.Input->Time : ArchiveInput().Time;
        entry.CreationTime = time;
        entry.LastAccessTime = time;
        entry.LastWriteTime = time;
        // Stays in place for each coding that is not applied, so it marks a body as stored without
        // it.
        entry.LZSize = ARCHIVE_ABSENT;
        entry.HuffmanSize = ARCHIVE_ABSENT;
        if (n.Directory) {
            entry.Attributes = ARCHIVE_ATTRIBUTE_DIRECTORY;
            // For a directory this field holds an offset into the directory table instead of the
            // data area.
            entry.DataOffset = n.DirectoryOffset;
        } else {
            entry.Attributes = 0x20;
            const ArchiveInput& input = *n.Input;
            entry.Size = input.Data.size();
            std::vector<uint8_t> body = input.Data;
            if (input.Lz) {
                body = EncodeLZ(*options.Codecs, input.Data);
                entry.LZSize = body.size();
            }
            if (input.Huffman && !body.empty()) {
                uint64_t L = body.size();
                // The portion counts units of 1024 bytes at each end. With 10, a body up to 20480
                // bytes is coded whole, since its two ends would cover it.
                if (portion == 255 || L <= portion * 2048) {
                    body = EncodeHuffman(*options.Codecs, body);
                    entry.HuffmanSize = body.size();
                } else {
                    std::vector<uint8_t> ends(body.begin(), body.begin() + portion * 1024);
                    ends.insert(ends.end(), body.end() - portion * 1024, body.end());
                    std::vector<uint8_t> coded = EncodeHuffman(*options.Codecs, ends);
                    entry.HuffmanSize = coded.size();
                    // The uncoded middle follows the coded ends, so a body of 30000 bytes with
                    // portion 10 ends in 9520 plain bytes. HuffmanSize covers only the coded part.
                    coded.insert(coded.end(), body.begin() + portion * 1024, body.end() - portion * 1024);
                    body = coded;
                }
            }
            if (!options.NoKey) {
                std::string keyText = KeyTextOf(options);
                // Names are added from the file outwards, without the root: key text "K" and path
                // "DIR/a.txt" give "KA.TXTDIR". Moving or renaming an entry therefore changes its
                // key.
                for (int at = static_cast<int>(i); at > 0; at = nodes[at].Parent) {
                    std::vector<uint8_t> form = SearchForm(nodes[at].Name);
                    keyText.append(reinterpret_cast<const char*>(form.data()), strnlen((const char*)form.data(), form.size()));
                }
                keyText.resize(std::min<size_t>(keyText.size(), 2040));  // the reader's bound of an entry key text
                unsigned char key[7];
                options.Codecs->MakeKey(keyText.data(), keyText.size(), key);
                // The key position is the file's original size, even when the body has been
                // packed; the header block uses 0.
                options.Codecs->ApplyKey(body.data(), static_cast<int64_t>(body.size()), static_cast<int64_t>(entry.Size), key);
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
        // The root needs the marker because 0 is a valid offset, its own.
        entry.ParentOffset = d.Parent < 0 ? ARCHIVE_ABSENT : nodes[d.Parent].DirectoryOffset;
        entry.FileCount = d.Children.size();
        entry.FirstFileOffset = d.FirstFileOffset;
        memcpy(directoryTable.data() + k * sizeof(entry), &entry, sizeof(entry));
    }

    // The name table comes first, so its offset is 0 and only the other two are passed on.
    std::vector<uint8_t> block = names;
    uint64_t fileTableOffset = block.size();
    block.insert(block.end(), fileTable.begin(), fileTable.end());
    uint64_t directoryTableOffset = block.size();
    block.insert(block.end(), directoryTable.begin(), directoryTable.end());
    // The caller's copy is taken before FinishArchive packs or keys the block.
    if (layout) {
        layout->HeaderBlockSize = block.size();
        layout->FileTableOffset = fileTableOffset;
        layout->DirectoryTableOffset = directoryTableOffset;
        layout->HeaderBlock = block;
    }
    return FinishArchive(block, fileTableOffset, directoryTableOffset, data, options);
}

// The offsets go into the header as given, without a check against the block, so a test can pass a
// damaged one.
std::vector<uint8_t> BuildArchiveWithHeaderBlock(const std::vector<uint8_t>& block, uint64_t fileTableOffset,
                                                 uint64_t directoryTableOffset, const std::vector<uint8_t>& data)
{
    ArchiveOptions options;
    options.NoKey = true;
    options.HeaderUnpacked = true;
    return FinishArchive(block, fileTableOffset, directoryTableOffset, data, options);
}

} // namespace HarvoArchive

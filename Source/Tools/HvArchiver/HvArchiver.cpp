// The packed-archive tool of the package: packs a folder DIR into DIR.hva, so
// that a game reads DIR/PATH from the archive, lists an archive and unpacks it.
// Writes with the build's archive writer and the library's own codecs and key;
// reads through bounded checks of every table, size and name.
//
//   HvArchiver pack DIR [-o ARCHIVE] [--key-file FILE | --no-key] [--store] [--huffman-portion N]
//   HvArchiver list ARCHIVE [--key-file FILE]
//   HvArchiver unpack ARCHIVE [-o DIR] [--key-file FILE]
//
// The key text comes from the first line of a file ("-": standard input),
// never from the command line, and is never printed.
#include "HvArchiveCodec.h"
#include "HvArchiveWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Harvo;
using HarvoArchive::ArchiveInput;
using HarvoArchive::ArchiveOptions;

// The archive writer reaches compression and keying through this table. ChooseCompression measures
// with the same two encoders, so its choice matches what the writer produces. The entries are
// positional and must stay in the order of the struct's fields.
const HarvoArchive::ArchiveCodecs CODECS = {Archive_EncodeLZ, Archive_EncodeHuffman, Archive_MakeKey,
                                            Archive_ApplyKey, ARCHIVE_FILLER_TEXT};
// Windows file time of 1970-01-01 and its units per second.
const uint64_t UNIX_EPOCH_FILE_TIME = 116444736000000000ull;
const uint64_t FILE_TIME_UNITS = 10000000ull;
// The reader's limits: a search form of 1,024 bytes, an entry key text of 2,040 bytes.
const size_t NAME_FORM_MAX = 1024;
const size_t ENTRY_KEY_TEXT_MAX = 2040;
// Compressed stages are tried only below the LZ coder's 32-bit size.
const uint64_t LZ_INPUT_MAX = 0x7FFFFFFF;

// An empty Output or KeyFile means the option was not given; Pack and Unpack then derive the
// output name from Input.
struct Options {
    std::string Command;
    std::string Input;
    std::string Output;
    std::string KeyFile;
    bool NoKey = false;
    bool Store = false;
    // 255 codes a file's whole body. A smaller N limits Huffman coding to the first and last N *
    // 1024 bytes of a longer body, as ReadEntry undoes it.
    int HuffmanPortion = 255;
};

// Returns exit status 2 for a wrong command line, so a script can tell it from status 1, which the
// commands return when the work itself fails.
int Usage()
{
    std::cerr << "usage: HvArchiver pack DIR [-o ARCHIVE] [--key-file FILE | --no-key] [--store]"
                 " [--huffman-portion N]\n"
                 "       HvArchiver list ARCHIVE [--key-file FILE]\n"
                 "       HvArchiver unpack ARCHIVE [-o DIR] [--key-file FILE]\n"
                 "DIR packs into DIR.hva; the key text is the first line of FILE (\"-\": standard input).\n";
    return 2;
}

bool ParseOptions(int argc, char** argv, Options* options)
{
    if (argc < 3) return false;
    options->Command = argv[1];
    options->Input = argv[2];
    for (int i = 3; i < argc; i++) {
        std::string arg = argv[i];
        // An option that needs a value but stands last matches no branch below and ends in the
        // final else, so it is refused like an unknown option.
        bool hasValue = i + 1 < argc;
        if (arg == "-o" && hasValue) {
            options->Output = argv[++i];
        } else if (arg == "--key-file" && hasValue) {
            options->KeyFile = argv[++i];
        } else if (arg == "--no-key") {
            options->NoKey = true;
        } else if (arg == "--store") {
            options->Store = true;
        } else if (arg == "--huffman-portion" && hasValue) {
            char* end = nullptr;
            long value = strtol(argv[++i], &end, 10);
            // The end pointer catches trailing text such as "12x". A number too large for long
            // comes back from strtol as the largest long, so the range test refuses it too.
            if (*end != 0 || value < 0 || value > 255) return false;
            options->HuffmanPortion = static_cast<int>(value);
        } else {
            return false;
        }
    }
    // Options that change only how an archive is written are refused for the other commands. The
    // portion is recognized by its value, so an explicit 255 counts as not given.
    bool packOnly = options->NoKey || options->Store || options->HuffmanPortion != 255;
    if (options->Command != "pack" && packOnly) return false;
    return !(options->NoKey && !options->KeyFile.empty());
}

// The key text: the first line of the file, without its line end, cut to the 63 bytes the reader keeps.
bool ReadKeyText(const std::string& path, std::string* text)
{
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            std::cerr << "HvArchiver: cannot read the key file " << path << "\n";
            return false;
        }
        in = &file;
    }
    // An empty file or an empty first line gives an empty key text and still succeeds; only a file
    // that cannot be opened fails.
    std::getline(*in, *text);
    // The carriage return goes before the length test, so a 63-byte text with a Windows line end
    // is neither reported as too long nor keyed with the extra byte.
    if (!text->empty() && text->back() == '\r') text->pop_back();
    if (text->size() > ARCHIVE_KEY_TEXT_MAX) {
        std::cerr << "HvArchiver: the key text is longer than 63 bytes; only its first 63 bytes count\n";
        text->resize(ARCHIVE_KEY_TEXT_MAX);
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The name as the reader compares it: a to z in capitals.
std::string SearchForm(const std::string& name)
{
    std::string form = name;
    for (char& c : form) {
        // Only the 26 ASCII letters change, whatever the locale: 'a' (97) becomes 'A' (65), and
        // the bytes of a UTF-8 character stay as they are. The form also enters the entry keys, so
        // a different folding would make keyed files unreadable.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return form;
}

uint64_t FileTimeOf(const fs::path& path)
{
    struct stat info;
    // A time before 1970 would turn into a huge number in the unsigned cast below, so it takes the
    // default Time of ArchiveInput, as does a file whose times cannot be read.
    if (stat(path.c_str(), &info) != 0 || info.st_mtime < 0) return ArchiveInput().Time;
    // Whole seconds only: a modification time of 1 gives 116444736010000000.
    return UNIX_EPOCH_FILE_TIME + static_cast<uint64_t>(info.st_mtime) * FILE_TIME_UNITS;
}

// Keeps a stage only when it makes the stored bytes smaller.
void ChooseCompression(ArchiveInput* input, const Options& options)
{
    // The size limit comes before the cast to 32 bits, which would otherwise drop the high bits.
    // Empty and larger files keep both flags false and are stored as they are.
    if (options.Store || input->Data.empty() || input->Data.size() > LZ_INPUT_MAX) return;
    const uint32_t size = static_cast<uint32_t>(input->Data.size());
    // With a null output the encoder only reports the size it would need. A result of 0 never
    // selects LZ.
    uint64_t lzSize = Archive_EncodeLZ(input->Data.data(), size, nullptr);
    input->Lz = lzSize != 0 && lzSize < size;
    std::vector<uint8_t> body = input->Data;
    if (input->Lz) {
        body.resize(lzSize);
        Archive_EncodeLZ(input->Data.data(), size, body.data());
    }
    // Huffman coding runs on the result of the LZ stage when that stage is kept, so it is measured
    // on that. Example: 1,000 bytes shrink to 600 with LZ; if Huffman coding makes 610 of those
    // 600, only LZ is used. Just the two flags are set here, and Data stays uncompressed for the
    // writer.
    input->Huffman = Archive_EncodeHuffman(body.data(), body.size(), nullptr) < body.size();
}

// Every file and empty folder below the folder, in name order; false on a name the archive cannot hold.
bool CollectInputs(const fs::path& folder, const std::string& prefix, const Options& options,
                   std::vector<ArchiveInput>* inputs)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // If the folder cannot be opened, the iterator equals the end and the loop does not run, so
    // the error is tested after it.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) entries.push_back(entry);
    if (error) {
        std::cerr << "HvArchiver: cannot list " << folder.string() << ": " << error.message() << "\n";
        return false;
    }
    // Directory iteration has no defined order. Sorting makes the order of the inputs depend on
    // the names alone.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    // Index 0 holds the forms of files and index 1 those of folders, so a file and a folder may
    // share a form, but two files or two folders may not.
    std::set<std::string> forms[2];
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // This test follows links, so a link to a folder is true here and is dropped by the next
        // check. A link to a file counts as a regular file, and the content it points to is
        // packed.
        const bool isFolder = entry.is_directory();
        // Linked folders are left out: a link back up the tree would never end.
        if ((!isFolder && !entry.is_regular_file()) || (isFolder && entry.is_symlink())) {
            std::cerr << "HvArchiver: skipping " << entry.path().string() << ": not a file or folder of its own\n";
            continue;
        }
        // A name of 1,023 bytes passes and one of 1,024 does not.
        if (name.size() >= NAME_FORM_MAX || name.find('\\') != std::string::npos) {
            std::cerr << "HvArchiver: " << entry.path().string() << ": the name is too long or holds a \\\n";
            return false;
        }
        // "Data.txt" and "DATA.TXT" both have the form "DATA.TXT"; the second insert fails and
        // stops the packing, since a lookup by form could not tell them apart.
        if (!forms[isFolder].insert(SearchForm(name)).second) {
            std::cerr << "HvArchiver: " << entry.path().string()
                      << ": another name of that folder differs only in the case of a to z\n";
            return false;
        }
        const std::string path = prefix + name;
        if (isFolder) {
            size_t before = inputs->size();
            if (!CollectInputs(entry.path(), path + "/", options, inputs)) return false;
            // A folder with content is implied by the paths of its files. One that added nothing,
            // because it is empty or all its content was skipped, needs an input of its own,
            // marked by the slash at the end of its path.
            if (inputs->size() == before) inputs->push_back(ArchiveInput{path + "/", {}, false, false, FileTimeOf(entry.path())});
            continue;
        }
        ArchiveInput input;
        input.Path = path;
        input.Time = FileTimeOf(entry.path());
        if (!ReadWholeFile(entry.path(), &input.Data)) {
            std::cerr << "HvArchiver: cannot read " << entry.path().string() << "\n";
            return false;
        }
        ChooseCompression(&input, options);
        inputs->push_back(std::move(input));
    }
    return true;
}

// Without this, "DIR/" would give the archive name "DIR/.hva", inside the folder being packed. The
// size test keeps the root "/" from becoming empty.
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int Pack(const Options& options)
{
    const std::string folder = WithoutTrailingSlashes(options.Input);
    if (!fs::is_directory(folder)) {
        std::cerr << "HvArchiver: " << folder << " is not a folder\n";
        return 1;
    }
    std::string keyText;
    if (!options.KeyFile.empty() && !ReadKeyText(options.KeyFile, &keyText)) return 1;
    std::vector<ArchiveInput> inputs;
    if (!CollectInputs(folder, "", options, &inputs)) return 1;

    ArchiveOptions archive;
    archive.Codecs = &CODECS;
    archive.NoKey = options.NoKey;
    // Null says that no key file was given, which differs from an empty first line in a given
    // file. The pointer leads into keyText, so that string must stay unchanged until WriteArchive
    // returns.
    archive.KeyText = options.KeyFile.empty() ? nullptr : keyText.c_str();
    archive.HuffmanPortion = static_cast<uint8_t>(options.HuffmanPortion);
    std::vector<uint8_t> image = HarvoArchive::WriteArchive(inputs, archive);
    // Has to follow WriteArchive: clearing the buffer earlier would give the writer an emptied key
    // text.
    std::fill(keyText.begin(), keyText.end(), '\0');

    const std::string output = options.Output.empty() ? folder + ".hva" : options.Output;
    // Opened only once the image is complete. A failure while collecting thus leaves an existing
    // archive untouched, and an output path inside the folder does not add this run's half-written
    // file to the inputs.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    // Tested after close, which flushes the last bytes; a failed open, write or flush all show up
    // in this one state.
    if (!out) {
        std::cerr << "HvArchiver: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

// ---- Reading ---------------------------------------------------------------

// One opened archive: the file, its header and its unpacked header block.
struct OpenedArchive {
    // Kept whole in memory, because ReadEntry cuts each file's stored bytes out of it. The
    // DataOffset of the header counts from its start.
    std::vector<uint8_t> File;
    ARCHIVE_HEADER Header;
    // The directory table, file table and name offsets count from the start of this block, not of
    // the file.
    std::vector<uint8_t> Block;
    std::string KeyText;
    // Comes from the header flags, not from the options: for an archive without a key, a given key
    // text has no effect.
    bool Keyed;
};

// One file or folder of the archive, checked against the tables.
struct Entry {
    std::string Path;       // "SUB/Name.txt", as stored
    std::string KeyNames;   // search forms of the name and its folders, innermost first
    ARCHIVE_FILE_ENTRY Record;
    bool Folder;
};

// Every table and record is read through this. Testing the offset first keeps the subtraction from
// wrapping; with 100 bytes and an 8-byte T, 92 is the last offset accepted. The copy by memcpy
// allows for offsets that are not aligned for T.
template <typename T>
bool ReadAt(const std::vector<uint8_t>& bytes, uint64_t offset, T* value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    memcpy(value, bytes.data() + offset, sizeof(T));
    return true;
}

// Unpacks a Huffman stream of n bytes whose output may be at most capacity bytes.
bool DecodeHuffman(const uint8_t* stream, uint64_t n, uint64_t capacity, std::vector<uint8_t>* out)
{
    // The first pass has no output and only measures, with capacity as the limit, so a damaged
    // stream cannot demand a huge buffer. A negative size means failure. The second pass fills the
    // buffer and must report the same size.
    int64_t size = Archive_DecodeHuffmanBounded(stream, n, nullptr, capacity);
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    return Archive_DecodeHuffmanBounded(stream, n, out->data(), out->size()) == size;
}

bool DecodeLZ(const std::vector<uint8_t>& stream, uint64_t capacity, std::vector<uint8_t>* out)
{
    // Measures first and then fills, in the same two passes as DecodeHuffman.
    int64_t size = Archive_DecodeLZBounded(stream.data(), stream.size(), nullptr, capacity);
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    return Archive_DecodeLZBounded(stream.data(), stream.size(), out->data(), out->size()) == size;
}

bool OpenArchive(const std::string& path, const std::string& keyText, OpenedArchive* archive)
{
    if (!ReadWholeFile(path, &archive->File)) {
        std::cerr << "HvArchiver: cannot read " << path << "\n";
        return false;
    }
    ARCHIVE_HEADER& h = archive->Header;
    // ReadAt fails for a file shorter than the header, so the fields are looked at only once they
    // have been filled.
    if (!ReadAt(archive->File, 0, &h) || h.Magic[0] != 'H' || h.Magic[1] != 'V' || h.Version != ARCHIVE_VERSION) {
        std::cerr << "HvArchiver: " << path << " is no packed archive of version 8\n";
        return false;
    }
    archive->KeyText = keyText;
    archive->Keyed = (h.Flags & ARCHIVE_FLAG_NO_KEY) == 0;
    const uint64_t fileSize = archive->File.size();
    bool fits = h.HeaderBlockOffset <= fileSize && h.DataOffset <= fileSize;
    const bool unpacked = (h.Flags & ARCHIVE_FLAG_HEADER_UNPACKED) != 0;
    // An unpacked block has exactly its stated size. A packed one has no stored length and runs to
    // the end of the file. The subtraction is reached only when the offset lies inside the file.
    uint64_t stored = fits ? (unpacked ? h.HeaderBlockSize : fileSize - h.HeaderBlockOffset) : 0;
    fits = fits && stored <= fileSize - h.HeaderBlockOffset;
    std::vector<uint8_t> bytes;
    if (fits) bytes.assign(archive->File.begin() + h.HeaderBlockOffset, archive->File.begin() + h.HeaderBlockOffset + stored);
    if (fits && archive->Keyed) {
        unsigned char key[ARCHIVE_KEY_SIZE];
        // The tables are keyed with the key text alone; names enter only the keys of the files.
        // Key removal must come before decoding, as the key was applied to the packed bytes.
        Archive_MakeKey(keyText.data(), keyText.size(), key);
        Archive_ApplyKey(bytes.data(), static_cast<int64_t>(bytes.size()), 0, key);
    }
    // A Huffman code takes at least one bit per byte.
    std::vector<uint8_t> lz;
    // Undoes the packing in reverse: Huffman coding first, then LZ. For the limit, 100 stored
    // bytes hold 800 bits and so at most 800 coded bytes. The comma expression just copies an
    // unpacked block and yields true.
    bool decoded = fits && (unpacked ? (archive->Block = bytes, true)
                                     : DecodeHuffman(bytes.data(), bytes.size(), 8 * bytes.size(), &lz) &&
                                           DecodeLZ(lz, h.HeaderBlockSize, &archive->Block));
    if (!decoded || archive->Block.size() != h.HeaderBlockSize) {
        std::cerr << "HvArchiver: the tables of " << path
                  << " cannot be read: the archive is damaged or was keyed with another key text\n";
        return false;
    }
    return true;
}

// The stored name of the entry at the name offset, with its search form; false when it does not fit the block.
bool ReadName(const OpenedArchive& archive, uint64_t offset, std::string* name, std::string* form)
{
    // A name record is a 16-bit count, two bytes not used here, count * 4 bytes of search form
    // padded with zeros, then the stored name with its closing zero. Example: a record at 100 with
    // count 3 has its form at 104 and its name at 116.
    uint16_t units = 0;
    if (!ReadAt(archive.Block, offset, &units) || units == 0) return false;
    const uint64_t formStart = offset + 4;
    const uint64_t nameStart = formStart + uint64_t(units) * 4;
    if (nameStart > archive.Block.size()) return false;
    const char* block = reinterpret_cast<const char*>(archive.Block.data());
    *form = std::string(block + formStart, strnlen(block + formStart, uint64_t(units) * 4));
    // The closing zero must lie within the block; otherwise building the string would read past
    // its end.
    const void* end = memchr(block + nameStart, 0, archive.Block.size() - nameStart);
    if (end == nullptr) return false;
    *name = std::string(block + nameStart, static_cast<const char*>(end));
    return true;
}

// A name that unpacks inside the output folder: no separators, not "." or "..".
bool SafeName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Walks the folder tree from the root, checking every entry; false on a damaged table.
bool CollectEntries(const OpenedArchive& archive, uint64_t directoryOffset, const std::string& prefix,
                    const std::string& keyNames, std::set<uint64_t>* seen, std::vector<Entry>* entries)
{
    const ARCHIVE_HEADER& h = archive.Header;
    ARCHIVE_DIR_ENTRY directory;
    // Each directory offset may be visited once. A second visit means a folder that contains
    // itself or is shared, and the walk would otherwise repeat or never end. The FileCount limit
    // rejects a count that could not fit in the block before the loop starts.
    if (!seen->insert(directoryOffset).second || h.DirectoryTableOffset > archive.Block.size() ||
        !ReadAt(archive.Block, h.DirectoryTableOffset + directoryOffset, &directory) ||
        directory.FileCount > archive.Block.size() / sizeof(ARCHIVE_FILE_ENTRY)) {
        return false;
    }
    for (uint64_t i = 0; i < directory.FileCount; i++) {
        Entry entry;
        // FirstFileOffset counts bytes from the start of the file table, and a folder's entries
        // follow each other without gaps.
        uint64_t at = h.FileTableOffset + directory.FirstFileOffset + i * sizeof(ARCHIVE_FILE_ENTRY);
        std::string name, form;
        if (at < h.FileTableOffset || !ReadAt(archive.Block, at, &entry.Record) ||
            !ReadName(archive, entry.Record.NameOffset, &name, &form) || !SafeName(name)) {
            return false;
        }
        entry.Folder = (entry.Record.Attributes & ARCHIVE_ATTRIBUTE_DIRECTORY) != 0;
        entry.Path = prefix + name;
        // The inner name goes in front, without separators: Name.txt in SUB gives "NAME.TXTSUB".
        // ReadEntry builds the file's key from this, so the order matters.
        entry.KeyNames = form + keyNames;
        // A folder is added before its content. Unpack relies on this order to create a folder
        // before writing the files in it.
        entries->push_back(entry);
        // For a folder, DataOffset is the position of its directory record in the directory table;
        // for a file, it is a position in the data area.
        if (entry.Folder &&
            !CollectEntries(archive, entry.Record.DataOffset, entry.Path + "/", entry.KeyNames, seen, entries)) {
            return false;
        }
    }
    return true;
}

bool ListEntries(const OpenedArchive& archive, std::vector<Entry>* entries)
{
    std::set<uint64_t> seen;
    // The root is the directory record at offset 0. It has no file entry or name of its own, so
    // prefix and key names start empty.
    if (CollectEntries(archive, 0, "", "", &seen, entries)) return true;
    std::cerr << "HvArchiver: the archive's folder tables are damaged or name no plain file\n";
    return false;
}

// The unpacked bytes of a file entry; false when its sizes or streams are damaged.
bool ReadEntry(const OpenedArchive& archive, const Entry& entry, std::vector<uint8_t>* data)
{
    const ARCHIVE_FILE_ENTRY& e = entry.Record;
    const bool lz = e.LZSize != ARCHIVE_ABSENT, huffman = e.HuffmanSize != ARCHIVE_ABSENT;
    // L is the length of the body between the two stages: after LZ if that was used, else the
    // plain size.
    const uint64_t L = lz ? e.LZSize : e.Size;
    const uint64_t portion = archive.Header.HuffmanPortion;
    // The portion counts 1,024-byte pieces at each end, so both ends together take portion * 2048
    // bytes. With portion 10 and L 50,000, the ends are 20,480 bytes and the uncoded middle is
    // 29,520. A body of at most 20,480 bytes is coded whole.
    const bool split = huffman && portion != 255 && L > portion * 2048;
    const uint64_t middle = split ? L - portion * 2048 : 0;
    const uint64_t fileSize = archive.File.size();
    // Limits both summands before they are added, so that a huge size in a damaged record cannot
    // wrap the sum to a small one.
    if (huffman && (e.HuffmanSize > fileSize || middle > fileSize)) return false;
    const uint64_t stored = huffman ? e.HuffmanSize + middle : L;
    const uint64_t start = archive.Header.DataOffset + e.DataOffset;
    if (e.DataOffset > fileSize || start > fileSize || stored > fileSize - start) return false;
    std::vector<uint8_t> bytes(archive.File.begin() + start, archive.File.begin() + start + stored);
    if (archive.Keyed) {
        // Key text plus key names: with key text "K", SUB/Name.txt gives "KNAME.TXTSUB". Renaming
        // a file or one of its folders therefore changes its key. The cut takes the end of the
        // text, so the outermost folder names are lost first.
        std::string text = (archive.KeyText + entry.KeyNames).substr(0, ENTRY_KEY_TEXT_MAX);
        unsigned char key[ARCHIVE_KEY_SIZE];
        Archive_MakeKey(text.data(), text.size(), key);
        // The third argument is the unpacked size of the file, even when the bytes are compressed;
        // for the tables it is 0.
        Archive_ApplyKey(bytes.data(), static_cast<int64_t>(bytes.size()), static_cast<int64_t>(e.Size), key);
    }
    std::vector<uint8_t> body = bytes;
    if (huffman) {
        std::vector<uint8_t> ends;
        if (!DecodeHuffman(bytes.data(), e.HuffmanSize, split ? portion * 2048 : L, &ends)) return false;
        if (ends.size() != (split ? portion * 2048 : L)) return false;
        body = ends;
        if (split) {
            // Stored are the coded ends as one stream and then the raw middle. The body is put
            // back as head, middle, tail; with portion 10, head and tail are 10,240 bytes each.
            body.assign(ends.begin(), ends.begin() + portion * 1024);
            body.insert(body.end(), bytes.begin() + e.HuffmanSize, bytes.end());
            body.insert(body.end(), ends.begin() + portion * 1024, ends.end());
        }
    }
    if (body.size() != L) return false;
    if (!lz) {
        *data = std::move(body);
        return true;
    }
    // The LZ output must have exactly the recorded size; a shorter result counts as damage, too.
    return DecodeLZ(body, e.Size, data) && data->size() == e.Size;
}

// Judged by the record alone: a size of ARCHIVE_ABSENT means that the stage was not used.
std::string MethodOf(const ARCHIVE_FILE_ENTRY& e)
{
    const bool lz = e.LZSize != ARCHIVE_ABSENT, huffman = e.HuffmanSize != ARCHIVE_ABSENT;
    return lz && huffman ? "lz+huffman" : lz ? "lz" : huffman ? "huffman" : "stored";
}

bool OpenForReading(const Options& options, OpenedArchive* archive, std::vector<Entry>* entries)
{
    // Without a key file, the filler text serves as the key text, so archives keyed with it open
    // without an option.
    std::string keyText = ARCHIVE_FILLER_TEXT;
    if (!options.KeyFile.empty() && !ReadKeyText(options.KeyFile, &keyText)) return false;
    return OpenArchive(options.Input, keyText, archive) && ListEntries(*archive, entries);
}

// Only the tables are decoded, so damage in the stored data of a file does not show in a listing.
int List(const Options& options)
{
    OpenedArchive archive;
    std::vector<Entry> entries;
    if (!OpenForReading(options, &archive, &entries)) return 1;
    printf("%s%s\n", archive.Keyed ? "keyed" : "not keyed",
           archive.Header.HuffmanPortion == 255 ? "" : ", Huffman coding at the head and tail of files");
    for (const Entry& entry : entries) {
        if (entry.Folder) {
            printf("%12s  %-10s  %s/\n", "", "folder", entry.Path.c_str());
        } else {
            printf("%12llu  %-10s  %s\n", static_cast<unsigned long long>(entry.Record.Size),
                   MethodOf(entry.Record).c_str(), entry.Path.c_str());
        }
    }
    return 0;
}

int Unpack(const Options& options)
{
    OpenedArchive archive;
    std::vector<Entry> entries;
    if (!OpenForReading(options, &archive, &entries)) return 1;
    std::string folder = options.Output;
    if (folder.empty()) {
        // "game.hva" unpacks to "game". An archive without an extension would give its own name,
        // which is already taken by the file, so "game" unpacks to "game.unpacked".
        folder = fs::path(options.Input).replace_extension().string();
        if (folder == options.Input) folder += ".unpacked";
    }
    // All targets are checked before anything is written, so a conflict leaves the disk unchanged.
    // Folders may exist already, and files are then added to them.
    for (const Entry& entry : entries) {
        const fs::path target = fs::path(folder) / entry.Path;
        if (!entry.Folder && fs::exists(target)) {
            std::cerr << "HvArchiver: " << target.string() << " exists; nothing is overwritten\n";
            return 1;
        }
    }
    std::error_code error;
    fs::create_directories(folder, error);
    for (const Entry& entry : entries) {
        const fs::path target = fs::path(folder) / entry.Path;
        if (entry.Folder) {
            fs::create_directories(target, error);
            continue;
        }
        std::vector<uint8_t> data;
        // Files are decoded and written one at a time; damage stops the run, and the files written
        // before it stay on disk.
        if (!ReadEntry(archive, entry, &data)) {
            std::cerr << "HvArchiver: " << entry.Path << ": the stored data is damaged\n";
            return 1;
        }
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            std::cerr << "HvArchiver: cannot write " << target.string() << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // The options are checked for every command here, but the command word itself only below,
    // where an unknown one ends in the usage text.
    if (!ParseOptions(argc, argv, &options)) return Usage();
    if (options.Command == "pack") return Pack(options);
    if (options.Command == "list") return List(options);
    if (options.Command == "unpack") return Unpack(options);
    return Usage();
}

// Archive reader and archived-file stream: every stored form read through
// every kind of open, path walks and directory searches, stream positions,
// and damaged archives that must be refused.
#include "HvArchive_.h"
#include "HvChar.h"
#include "HvArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The shared inputs for most tests below: a plain file, an empty one, files marked for LZ alone,
// Huffman alone and both, nested folders and an empty directory. Order and lengths matter to the
// callers: one test uses the position of "img" among the root's entries, others rely on the 26
// bytes of Readme.txt and the 30000 of deep.bin.
std::vector<ArchiveInput> StandardInputs()
{
    std::vector<ArchiveInput> inputs;
    auto add = [&](const char* path, std::vector<uint8_t> data, bool lz, bool huffman) {
        ArchiveInput input;
        input.Path = path;
        input.Data = std::move(data);
        input.Lz = lz;
        input.Huffman = huffman;
        inputs.push_back(input);
    };
    add("Readme.txt", Bytes("plain text stored as it is"), false, false);
    add("empty.txt", {}, false, false);
    add("img/a.png", TextBytes(20000, 1), true, false);
    add("img/b.dat", TextBytes(5000, 2), false, true);
    add("img/sub/deep.bin", TextBytes(30000, 3), true, true);
    // Random bytes give the packers little to gain, text gives them much, and the lengths 2048 and
    // 2049 differ by one byte, so a limit that falls between them shows up as one file failing and
    // not the other.
    add("snd/whole.bin", RandomBytes(2048, 4), false, true);
    add("snd/onebyte.bin", RandomBytes(2049, 5), false, true);
    add("snd/overlap.bin", TextBytes(2600, 6), false, true);
    add("snd/long.bin", TextBytes(9000, 7), false, true);
    add("snd/lzends.bin", RandomBytes(6000, 8), true, true);
    // The slash at the end marks a directory with no data. Loops that open files test for it and
    // skip the entry.
    add("EmptyDir/", {}, false, false);
    return inputs;
}

// Compares the path exactly, with case and forward slashes, unlike the archive's own lookup. The
// result points into the vector, so it is valid only while the vector is left unchanged, and it is
// null when no path matches.
const ArchiveInput* FindInput(const std::vector<ArchiveInput>& inputs, const std::string& path)
{
    for (const ArchiveInput& input : inputs) {
        if (input.Path == path) return &input;
    }
    return nullptr;
}

// Reads to the end in pieces of the given size and returns the bytes joined. A read error ends the
// loop just as the end of the file does, so a caller notices it only by comparing the result with
// the expected data. The last read, which returns nothing, is also what makes ArchiveFile_Eof
// report the end afterwards.
std::vector<uint8_t> ReadAll(ARCHIVE_FILE_STREAM* stream, size_t piece)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        // An asynchronous read may return its count before the bytes have arrived. The buffer is
        // therefore neither copied nor used for the next read until the stream is idle, and the
        // wait also comes before the loop can leave and free the buffer.
        int n = ArchiveFile_Read(stream, buffer.data(), piece);
        while (ArchiveFile_IsIdle(stream) == 0) Sleep(1);
        if (n <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// The values index the table in OpenKindName, so a new kind needs a name there at the same
// position and a case in the fixture's Open.
enum OpenKind { OPEN_STREAMED, OPEN_WHOLE, OPEN_WHOLE_ASYNC, OPEN_MEMORY, OPEN_MEMORY_COPY, OPEN_MEMORY_SCRAMBLED };

const char* OpenKindName(OpenKind kind)
{
    static const char* names[] = {"streamed", "whole", "whole async", "memory", "memory copy", "memory scrambled"};
    return names[kind];
}

class ArchiveReaderTest : public ::testing::Test {
protected:
    // Resets the record, writes the image to test.hva and opens it in the way asked for; 0 is
    // success and -1 failure. The reset forgets whatever the record held, so a reader that opened
    // has to be closed before it is passed in again. The memory kinds without a copy work on the
    // caller's image, which must outlive the reader.
    int Open(ARCHIVE_READER* reader, OpenKind kind, std::vector<uint8_t>& image, const char* keyText)
    {
        Archive_InitRecord(reader);
        std::wstring path = scratch_.Join(L"test.hva");
        // Written for the memory kinds too, though only the first three cases read the file. Each
        // call replaces the same file, another reason to close a streamed reader first.
        scratch_.Write(L"test.hva", image);
        switch (kind) {
        case OPEN_STREAMED: return Archive_OpenStreamed(reader, path.c_str(), keyText);
        case OPEN_WHOLE: return Archive_OpenWhole(reader, path.c_str(), keyText, 0);
        case OPEN_WHOLE_ASYNC: return Archive_OpenWhole(reader, path.c_str(), keyText, 1);
        case OPEN_MEMORY: return Archive_OpenFromMemory(reader, image.data(), int(image.size()), 0, 0, keyText, nullptr);
        case OPEN_MEMORY_COPY:
            return Archive_OpenFromMemory(reader, image.data(), int(image.size()), 1, 0, keyText, nullptr);
        case OPEN_MEMORY_SCRAMBLED:
            return Archive_OpenFromMemory(reader, image.data(), int(image.size()), 0, 1, keyText, nullptr);
        }
        // Reached only with a value outside the enumeration, and reported like a failed open.
        return -1;
    }

    // GoogleTest builds a new fixture object for each test, so this member is constructed and
    // destroyed once per test.
    ScratchDirectory scratch_;
};

} // namespace

// Four variants, six kinds of open, ten files and two read modes make 480 complete reads. The
// traces name the combination that failed.
TEST_F(ArchiveReaderTest, EveryStoredFormReadsBackThroughEveryOpen)
{
    std::vector<ArchiveInput> inputs = StandardInputs();
    struct Variant {
        const char* Name;
        ArchiveOptions Options;
    };
    // Variants 0 and 2 set HuffmanPortion, with and without a key, while 1 and 3 keep its default.
    // The key text of each variant goes both to the writer and to the open.
    Variant variants[4];
    variants[0].Name = "default key, head and tail";
    variants[0].Options.HuffmanPortion = 1;
    variants[1].Name = "own key text";
    variants[1].Options.KeyText = "a key of its own";
    variants[2].Name = "no key";
    variants[2].Options.NoKey = true;
    variants[2].Options.HuffmanPortion = 1;
    variants[3].Name = "header unpacked, short key";
    variants[3].Options.HeaderUnpacked = true;
    variants[3].Options.KeyText = "ab";
    for (const Variant& variant : variants) {
        std::vector<uint8_t> archive = BuildArchive(inputs, variant.Options);
        for (OpenKind kind : {OPEN_STREAMED, OPEN_WHOLE, OPEN_WHOLE_ASYNC, OPEN_MEMORY, OPEN_MEMORY_COPY,
                              OPEN_MEMORY_SCRAMBLED}) {
            SCOPED_TRACE(std::string(variant.Name) + ", " + OpenKindName(kind));
            // A fresh copy for each open, so that the comparison after the close has an untouched
            // archive to compare with and no kind starts from bytes another has worked on.
            std::vector<uint8_t> image = archive;
            ARCHIVE_READER reader;
            ASSERT_EQ(Open(&reader, kind, image, variant.Options.KeyText), 0);
            for (const ArchiveInput& input : inputs) {
                if (input.Path.back() == '/') continue;
                for (int async : {0, 1}) {
                    SCOPED_TRACE(input.Path + (async ? " async" : ""));
                    ARCHIVE_FILE_STREAM stream;
                    ASSERT_EQ(ArchiveFile_Open(&stream, &reader, input.Path.c_str(), async), 0);
                    EXPECT_EQ(ArchiveFile_GetSize(&stream), input.Data.size());
                    // The synchronous piece of 777 bytes divides none of the non-empty packed
                    // files evenly: 2048 bytes, for example, come as 777, 777 and 494. Reads thus
                    // begin and end in the middle of whatever blocks the stream works in.
                    EXPECT_TRUE(ReadAll(&stream, async ? 4096 : 777) == input.Data);
                    EXPECT_EQ(ArchiveFile_Eof(&stream), -1);
                    ArchiveFile_Close(&stream);
                }
            }
            Archive_CloseMemory(&reader);
            // When the reader was given the caller's own buffer, that buffer must hold its
            // original bytes again once the reader is closed.
            if (kind == OPEN_MEMORY || kind == OPEN_MEMORY_SCRAMBLED) {
                EXPECT_TRUE(image == archive);
            }
        }
    }
}

TEST_F(ArchiveReaderTest, WrongKeyTextDoesNotOpen)
{
    ArchiveOptions options;
    options.KeyText = "right key";
    std::vector<uint8_t> image = BuildArchive(StandardInputs(), options);
    ARCHIVE_READER reader;
    EXPECT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, "wrong key"), -1);
    // A null key text is refused as well, since the archive was built with a text of its own.
    EXPECT_EQ(Open(&reader, OPEN_STREAMED, image, nullptr), -1);
    // A failed open must leave nothing behind in the record, because callers do not close a reader
    // that did not open.
    EXPECT_EQ(reader.SourceStream, nullptr);
    EXPECT_EQ(reader.HeaderBlock, nullptr);
}

TEST_F(ArchiveReaderTest, PathsWalkLikeDirectories)
{
    std::vector<ArchiveInput> inputs = StandardInputs();
    ArchiveInput clash;
    clash.Path = "img";  // a file with a directory's name
    clash.Data = Bytes("file named img");
    inputs.push_back(clash);
    ArchiveInput inner;
    inner.Path = "snd/img";
    inner.Data = Bytes("x");
    inputs.push_back(inner);
    std::vector<uint8_t> image = BuildArchive(inputs, ArchiveOptions());
    ARCHIVE_READER reader;
    // The archive now holds "img" both as a directory and as a file in the root. As the last part
    // of a path the name must give the file, and before a separator the directory.
    ASSERT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, nullptr), 0);
    struct Lookup {
        const char* Path;
        const char* Expected;  // the input found, or null
    };
    const Lookup lookups[] = {
        {"img/a.png", "img/a.png"},
        {"img/a.png/", "img/a.png"},         // a separator that ends the path closes the last name
        {"IMG\\A.PNG", "img/a.png"},
        {"\\img/sub\\DEEP.bin", "img/sub/deep.bin"},
        {"img//readme.txt", "Readme.txt"},  // two separators start again at the root
        {"img", "img"},
        {"img/sub", nullptr},                // names a directory
        {"nodir/a.png", nullptr},
        {"img/nodir/a.png", nullptr},
        {"readme.txt/x", nullptr},
        {"img/../Readme.txt", nullptr},      // ".." inside a path is a name like any other
        {"snd/img", "snd/img"},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.Path);
        ARCHIVE_DIR_ENTRY* directory = nullptr;
        ARCHIVE_FILE_ENTRY* entry = Archive_FindFile(&reader, lookup.Path, &directory);
        // A miss does not look at the current directory, but the last row finds its file and
        // checks it there, so a miss that had moved the directory would still be noticed.
        if (lookup.Expected == nullptr) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        // The size is enough to tell which entry was found, as the expected files all differ: 26
        // bytes for Readme.txt, 14 for "img", 1 for "snd/img", 20000 for a.png and 30000 for
        // deep.bin.
        EXPECT_EQ(entry->Size, FindInput(inputs, lookup.Expected)->Data.size());
        // A lookup through subdirectories must not move the current directory, since the next
        // relative path in the table starts from it.
        EXPECT_EQ(reader.CurrentDirectory, reader.RootDirectory);
    }
    // The root has no parent to go to. The path on the next line is good in its first part only,
    // and must not leave the reader halfway, in "img".
    EXPECT_EQ(Archive_ChangeDirectory(&reader, CHAR_CODE_UTF8, ".."), -1);
    EXPECT_EQ(Archive_ChangeDirectory(&reader, CHAR_CODE_UTF8, "img/nothing"), -1);
    EXPECT_EQ(reader.CurrentDirectory, reader.RootDirectory);
    // From here the moves are relative to one another: into img/sub, where deep.bin is found by
    // its bare name, up to "img", where a.png is, and back to the root. A ".." that stands alone
    // is a step up here, unlike one inside a lookup path.
    EXPECT_EQ(Archive_ChangeDirectory(&reader, CHAR_CODE_UTF8, "img/sub"), 0);
    EXPECT_NE(Archive_FindFile(&reader, "deep.bin", nullptr), nullptr);
    EXPECT_EQ(Archive_ChangeDirectory(&reader, CHAR_CODE_UTF8, ".."), 0);
    EXPECT_NE(Archive_FindFile(&reader, "a.png", nullptr), nullptr);
    EXPECT_EQ(Archive_ChangeDirectory(&reader, CHAR_CODE_UTF8, "/"), 0);
    EXPECT_EQ(reader.CurrentDirectory, reader.RootDirectory);

    // The offset counts from the start of the memory image. Readme.txt is stored without LZ or
    // Huffman packing, so its bytes can be compared there directly.
    int offset = 0, size = 0;
    EXPECT_EQ(Archive_FindFileLocation(&reader, CHAR_CODE_UTF8, "Readme.txt", &offset, &size), 0);
    EXPECT_EQ(size, 26);
    EXPECT_EQ(0, memcmp(static_cast<unsigned char*>(Archive_GetMemoryImage(&reader)) + offset,
                        "plain text stored as it is", 26));
    Archive_CloseMemory(&reader);
}

TEST_F(ArchiveReaderTest, DirectorySearchesMatchPatterns)
{
    std::vector<ArchiveInput> inputs;
    for (const char* path : {"AB", "ABC", "A.B.PNG", "x.png", "noext", "dir/inner.txt", "q?mark"}) {
        ArchiveInput input;
        input.Path = path;
        // Each file contains its own path, so the size of a file in the root equals the length of
        // its name: 2 for "AB".
        input.Data = Bytes(path);
        inputs.push_back(input);
    }
    std::vector<uint8_t> image = BuildArchive(inputs, ArchiveOptions());
    ARCHIVE_READER reader;
    ASSERT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, nullptr), 0);
    struct Search {
        const char* Pattern;
        std::vector<std::string> Names;
    };
    // Names are expected in the archive's order, with the dot entries last; the root has only ".",
    // a subdirectory ".." too. Letter case is ignored and files inside "dir" are not listed from
    // the root. "*.PNG" finds x.png but not A.B.PNG: the star stops at the first dot, and "B" then
    // fails against "P". "*.*" needs a dot in the name, so "noext" is left out.
    const Search searches[] = {
        {"*", {"AB", "ABC", "A.B.PNG", "x.png", "noext", "dir", "q?mark", "."}},
        {"AB*", {"AB", "ABC"}},
        {"*.*", {"A.B.PNG", "x.png", "."}},
        {"A?C", {"ABC"}},
        {"*.PNG", {"x.png"}},
        {"*?mark", {"q?mark"}},
        {"dir/*", {"inner.txt", ".", ".."}},
        {"/dir\\*.TXT", {"inner.txt"}},
        {"*.none", {}},
        {"nodir/*", {}},
    };
    for (const Search& search : searches) {
        SCOPED_TRACE(search.Pattern);
        std::vector<std::string> names;
        FILE_FIND_INFO_W info;
        ARCHIVE_SEARCH* handle = Archive_FindFirst(&reader, search.Pattern, &info);
        // A search without a match returns the value -1, not null, and such a handle is neither
        // advanced nor closed. The list of names then stays empty, which is what the last two rows
        // expect.
        if (handle != reinterpret_cast<ARCHIVE_SEARCH*>(intptr_t(-1))) {
            // Archive_FindFirst has already filled in the first match, so the body runs once
            // before Archive_FindNext is asked for another.
            do {
                std::string name;
                // Cutting each wide character to a char loses nothing here, as the names in this
                // test are plain ASCII.
                for (const wchar_t* p = info.Name; *p; p++) name.push_back(char(*p));
                names.push_back(name);
                if (name == "dir") {
                    EXPECT_EQ(info.IsDirectory, 1);
                }
                if (name == "AB") {
                    EXPECT_EQ(info.Size, 2u);
                    // Only a lower bound, so the test does not depend on the exact time stored in
                    // the archive.
                    EXPECT_GE(info.LastWriteTime.Year, 2019);
                }
            } while (Archive_FindNext(handle, &info) == 0);
            Archive_FindClose(handle);
        }
        EXPECT_EQ(names, search.Names);
    }
    Archive_CloseMemory(&reader);
}

// A search that hands out names before start-up has set the character codes
// sets them up first, and its names come out in the process's wide code.
TEST_F(ArchiveReaderTest, ASearchBeforeStartUpSetsTheCharacterCodesUp)
{
    std::vector<ArchiveInput> inputs(1);
    inputs[0].Path = "Name.txt";
    inputs[0].Data = Bytes("x");
    std::vector<uint8_t> image = BuildArchive(inputs, ArchiveOptions());
    ARCHIVE_READER reader;
    ASSERT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, nullptr), 0);
    // These settings are global to the process. They are cleared only after the archive is open,
    // so that the search alone can be what fills them in again.
    const CHAR_CODE_SETTINGS saved = CharCodeSettings;
    CharCodeSettings.CharSet = 0;
    CharCodeSettings.WCharCode = 0;
    FILE_FIND_INFO_W info;
    ARCHIVE_SEARCH* search = Archive_FindFirst(&reader, "*.TXT", &info);
    // The results are copied out and the saved settings put back before the first ASSERT, which
    // leaves the test at once when it fails and would otherwise hand the changed settings on to
    // later tests.
    const int wideCode = CharCodeSettings.WCharCode;
    const int charSet = CharCodeSettings.CharSet;
    CharCodeSettings = saved;
    ASSERT_NE(search, reinterpret_cast<ARCHIVE_SEARCH*>(intptr_t(-1)));
    Archive_FindClose(search);
    EXPECT_EQ(wideCode, CHAR_CODE_UTF16LE);
    EXPECT_NE(charSet, 0);
    EXPECT_EQ(std::wstring(info.Name), L"Name.txt");
    Archive_CloseMemory(&reader);
}

TEST_F(ArchiveReaderTest, StreamPositionsAndTheEnd)
{
    std::vector<ArchiveInput> inputs = StandardInputs();
    std::vector<uint8_t> image = BuildArchive(inputs, ArchiveOptions());
    ARCHIVE_READER reader;
    ASSERT_EQ(Open(&reader, OPEN_STREAMED, image, nullptr), 0);
    ARCHIVE_FILE_STREAM stream;
    ASSERT_EQ(ArchiveFile_Open(&stream, &reader, "empty.txt", 0), 0);
    char buffer[64];
    EXPECT_EQ(ArchiveFile_Read(&stream, buffer, 10), 0);
    EXPECT_EQ(ArchiveFile_Eof(&stream), -1);
    ArchiveFile_Close(&stream);

    // Two streams on one streamed archive keep their own positions.
    ARCHIVE_FILE_STREAM other;
    ASSERT_EQ(ArchiveFile_Open(&stream, &reader, "Readme.txt", 0), 0);
    ASSERT_EQ(ArchiveFile_Open(&other, &reader, "Readme.txt", 0), 0);
    // Origin 0 counts from the start, 1 from the current position and 2 from the end, and the
    // result is held within 0 to 26. So 31 from the start gives 26 and -3 from the end gives 23.
    // The extreme offsets must be clamped without overflowing when added to a position. The rows
    // run in order on one stream, and the last leaves it at 4.
    const struct {
        int64_t Offset;
        int Origin;
        int64_t Position;
    } seeks[] = {{-5, 0, 0},         {31, 0, 26},       {0, 2, 26},        {-3, 2, 23},
                 {INT64_MAX, 1, 26}, {INT64_MAX, 2, 26}, {INT64_MIN, 1, 0}, {INT64_MIN, 2, 0},
                 {-100, 1, 0},       {4, 1, 4}};
    for (auto seek : seeks) {
        ArchiveFile_Seek(&stream, seek.Offset, seek.Origin);
        EXPECT_EQ(ArchiveFile_Tell(&stream), seek.Position) << seek.Offset << " from origin " << seek.Origin;
    }
    // The second stream still stands at 0 after all the seeks on the first, which goes on from 4
    // and so reads "n tex".
    EXPECT_EQ(ArchiveFile_Read(&other, buffer, 5), 5);
    EXPECT_EQ(0, memcmp(buffer, "plain", 5));
    EXPECT_EQ(ArchiveFile_Read(&stream, buffer, 5), 5);
    EXPECT_EQ(0, memcmp(buffer, "n tex", 5));
    // From 23 a read of 10 bytes gets the 3 that remain, and that short read does not count as the
    // end yet. Only the next read, which gets nothing, sets the end, and a seek clears it again.
    ArchiveFile_Seek(&stream, -3, 2);
    EXPECT_EQ(ArchiveFile_Read(&stream, buffer, 10), 3);
    EXPECT_EQ(ArchiveFile_Eof(&stream), 0);
    EXPECT_EQ(ArchiveFile_Read(&stream, buffer, 10), 0);
    EXPECT_EQ(ArchiveFile_Eof(&stream), -1);
    ArchiveFile_Seek(&stream, 0, 0);
    EXPECT_EQ(ArchiveFile_Eof(&stream), 0);
    ArchiveFile_Close(&stream);
    ArchiveFile_Close(&other);
    EXPECT_EQ(ArchiveFile_Open(&stream, &reader, "img/none.png", 0), -1);
    EXPECT_EQ(stream.FileStream, nullptr);
    EXPECT_EQ(stream.Reader, nullptr) << "a failed open leaves the record empty";
    Archive_CloseMemory(&reader);
}

TEST_F(ArchiveReaderTest, UnknownCodePageReadsAs932AndOtherVersionsAreRefused)
{
    ArchiveOptions options;
    options.CodePage = 12345;
    std::vector<uint8_t> image = BuildArchive(StandardInputs(), options);
    ARCHIVE_READER reader;
    ASSERT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, nullptr), 0);
    // A code page the reader does not know is replaced and not refused, and names in the archive
    // must still be found under the replacement.
    EXPECT_EQ(reader.NameCodePage, 932);
    EXPECT_NE(Archive_FindFile(&reader, "img/a.png", nullptr), nullptr);
    Archive_CloseMemory(&reader);
    options.NoKey = true;
    std::vector<uint8_t> unkeyed = BuildArchive(StandardInputs(), options);
    ASSERT_EQ(Open(&reader, OPEN_MEMORY, unkeyed, nullptr), 0);
    char buffer[2048];
    // There is nothing to unscramble in an archive built without a key, and the call has to say so
    // instead of changing the tree.
    EXPECT_EQ(Archive_UnscrambleTree(&reader, reader.RootDirectory, buffer), -1);
    Archive_CloseMemory(&reader);
    for (uint16_t version : {7, 9}) {
        std::vector<uint8_t> other = image;
        // The version is the 16-bit number at byte 2. Nothing else differs from the image that
        // opened above, so the version alone causes the refusal.
        memcpy(&other[2], &version, 2);
        EXPECT_EQ(Open(&reader, OPEN_MEMORY_COPY, other, nullptr), -1) << version;
        EXPECT_EQ(Open(&reader, OPEN_STREAMED, other, nullptr), -1) << version;
    }
}

// An empty key text and a name whose search form is empty give an empty entry
// key text: its key is that of the filler alone, whatever the buffer held.
TEST_F(ArchiveReaderTest, AnEmptyEntryKeyTextIsKeyedByTheFillerAlone)
{
    ArchiveOptions options;
    options.KeyText = "";
    std::vector<uint8_t> image = BuildArchive(StandardInputs(), options);
    ARCHIVE_READER reader;
    ASSERT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, ""), 0);
    ARCHIVE_DIR_ENTRY* directory = nullptr;
    ARCHIVE_FILE_ENTRY* entry = Archive_FindFile(&reader, "Readme.txt", &directory);
    ASSERT_NE(entry, nullptr);
    // A name record starts with a 16-bit count of 4-byte units, low byte first, and its search
    // form begins at byte 4. A count of 3 thus clears bytes 4 to 15. The lookup has to come before
    // this, as it needs the name intact.
    unsigned char* name = reader.HeaderBlock + entry->NameOffset;
    memset(name + 4, 0, size_t(name[0] | name[1] << 8) * 4);
    char text[2048];
    // Leftover text, closed by a terminator in the last byte. If the call failed to write an empty
    // string, these letters would show up in the length or in the key.
    memset(text, 'x', sizeof(text) - 1);
    text[sizeof(text) - 1] = 0;
    size_t length = Archive_BuildEntryKeyText(&reader, directory, entry, text);
    EXPECT_EQ(length, 0u);
    unsigned char key[ARCHIVE_KEY_SIZE];
    unsigned char filler[ARCHIVE_KEY_SIZE];
    // Making a key from no text at all must give the same bytes as making it from the first eight
    // characters of the filler.
    Archive_MakeKey(text, length, key);
    Archive_MakeKey(ARCHIVE_FILLER_TEXT, 8, filler);
    EXPECT_EQ(0, memcmp(key, filler, sizeof(key)));
    Archive_CloseMemory(&reader);
}

TEST_F(ArchiveReaderTest, DamagedArchivesAreRefused)
{
    std::vector<ArchiveInput> inputs = StandardInputs();
    ArchiveLayout layout;
    // Without a key and with the header block unpacked, the tables lie in the archive as plain
    // structures, so each damage can change a single field in place.
    ArchiveOptions plain;
    plain.NoKey = true;
    plain.HeaderUnpacked = true;
    std::vector<uint8_t> good = BuildArchive(inputs, plain, &layout);
    // The header block is the last thing in the archive, so its start follows from the two sizes.
    // The helpers below add table offsets to it and return pointers into the vector, which a
    // resize would invalidate.
    const uint64_t block = good.size() - layout.HeaderBlockSize;  // where the header block lies
    auto at = [&](std::vector<uint8_t>& a, uint64_t offset) -> uint8_t* { return a.data() + block + offset; };
    auto root = [&](std::vector<uint8_t>& a) { return reinterpret_cast<ARCHIVE_DIR_ENTRY*>(at(a, layout.DirectoryTableOffset)); };
    auto file = [&](std::vector<uint8_t>& a, uint64_t index) {
        // FirstFileOffset is a byte offset within the file table, and entries follow one another
        // every 72 bytes, so index 2 lies 144 bytes after the directory's first entry.
        return reinterpret_cast<ARCHIVE_FILE_ENTRY*>(at(a, layout.FileTableOffset + root(a)->FirstFileOffset) + index * 72);
    };
    auto header = [](std::vector<uint8_t>& a) { return reinterpret_cast<ARCHIVE_HEADER*>(a.data()); };
    // Index of the "img" directory among the root's entries (inputs are in order).
    const uint64_t imgIndex = 2;
    struct Damage {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Apply;
    };
    // Some rows need arithmetic that does not wrap: a file count of 2 to the 58th times 72 bytes
    // no longer fits in 64 bits. In a directory's entry DataOffset is an offset into the directory
    // table, so 0 leads back to the root. The last row clears the attributes to turn "img" into a
    // file, whose LZ size of 3 is less than the 9-byte header of an LZ stream.
    const Damage damages[] = {
        {"magic", [&](auto& a) { a[0] = 'X'; }},
        {"truncated header", [&](auto& a) { a.resize(40); }},
        {"header block past the end", [&](auto& a) { header(a)->HeaderBlockOffset = a.size(); }},
        {"header block size past the end", [&](auto& a) { header(a)->HeaderBlockSize += 100; }},
        {"file table offset past the block", [&](auto& a) { header(a)->FileTableOffset = layout.HeaderBlockSize + 8; }},
        {"directory table past the block", [&](auto& a) { header(a)->DirectoryTableOffset = layout.HeaderBlockSize - 8; }},
        {"huge file count", [&](auto& a) { root(a)->FileCount = 0x0400000000000000ull; }},
        {"entries past the table", [&](auto& a) { root(a)->FirstFileOffset = layout.HeaderBlockSize; }},
        {"name offset past the block", [&](auto& a) { file(a, 0)->NameOffset = layout.HeaderBlockSize - 2; }},
        {"name without terminator", [&](auto& a) { file(a, 0)->NameOffset = layout.HeaderBlockSize - 12; }},
        {"data past the end", [&](auto& a) { file(a, 0)->DataOffset = a.size(); }},
        {"size past the end", [&](auto& a) { file(a, 0)->Size = 1ull << 40; }},
        {"directory loops to the root", [&](auto& a) { file(a, imgIndex)->DataOffset = 0; }},
        {"directory table offset off the table", [&](auto& a) { file(a, imgIndex)->DataOffset = 1ull << 50; }},
        {"parent does not match", [&](auto& a) {
             auto* img = reinterpret_cast<ARCHIVE_DIR_ENTRY*>(at(a, layout.DirectoryTableOffset + file(a, imgIndex)->DataOffset));
             // "img" lies directly under the root, whose record is at offset 0 of the directory
             // table, so any other parent contradicts the tree.
             img->ParentOffset = 32; }},
        {"root has a parent", [&](auto& a) { root(a)->ParentOffset = 0; }},
        {"LZ size too small", [&](auto& a) { file(a, imgIndex)->Attributes = 0; file(a, imgIndex)->LZSize = 3; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.Name);
        std::vector<uint8_t> image = good;
        damage.Apply(image);
        ARCHIVE_READER reader;
        for (OpenKind kind : {OPEN_MEMORY, OPEN_STREAMED, OPEN_WHOLE}) {
            // Each kind gets its own copy, so an open that works in place cannot change what the
            // next one sees.
            std::vector<uint8_t> copy = image;
            EXPECT_EQ(Open(&reader, kind, copy, nullptr), -1) << OpenKindName(kind);
            // Nothing closes the reader in this loop, so a refused open must itself have let go of
            // the image and the file.
            EXPECT_EQ(reader.Image, nullptr);
            EXPECT_EQ(reader.SourceStream, nullptr);
        }
    }
    // A packed entry whose stored bytes are damaged fails to open, without harm.
    std::vector<uint8_t> image = good;
    ARCHIVE_READER reader;
    ASSERT_EQ(Open(&reader, OPEN_MEMORY_COPY, image, nullptr), 0);
    ARCHIVE_FILE_ENTRY* deep = Archive_FindFile(&reader, "img/sub/deep.bin", nullptr);
    ASSERT_NE(deep, nullptr);
    // The change is made after the open, in the reader's image, so the checks on the tables have
    // passed and only the unpacking can notice it. Flipping bits with non-zero masks makes sure
    // that both bytes really change.
    reader.Image[reader.Header.DataOffset + deep->DataOffset + 40] ^= 0xFF;
    reader.Image[reader.Header.DataOffset + deep->DataOffset + 41] ^= 0x77;
    ARCHIVE_FILE_STREAM stream;
    int opened = ArchiveFile_Open(&stream, &reader, "img/sub/deep.bin", 0);
    if (opened == 0) {
        // The damage may still decode; then the bytes are merely wrong, never more.
        EXPECT_EQ(ArchiveFile_GetSize(&stream), 30000u);
        ArchiveFile_Close(&stream);
    }
    Archive_CloseMemory(&reader);
}

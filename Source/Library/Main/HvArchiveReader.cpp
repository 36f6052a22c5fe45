// Archive reader and archived-file stream: opens a packed archive streamed,
// whole or over a memory image, checks its tables once at open (offsets,
// counts, names, data ranges, no loops), walks paths, finds files, lists
// directories, and reads one archived file as a stream. Records are the
// caller's.
// Calls: HvArchiveHuffman, HvArchiveKey, HvArchiveLZ, HvByteOrder.h, HvFile,
// Windows/HvFileWin, Windows/HvThreadWin.
#include "HvArchive_.h"

#include "HvChar.h"
#include "HvWindow.h"
#include "HvChar.h"
#include "HvDirectory.h"
#include "HvString.h"
#include "HvMemory.h"
#include "HvThread.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

// The root is depth 0, so directories may nest 256 levels below it. CheckDirectory enforces this
// at open, which also bounds the recursion of Archive_UnscrambleTree over the same tree.
const int ARCHIVE_MAX_DEPTH = 256;
// A Huffman code takes at least one bit per byte; an LZ token at least
// 3 bytes per 8195.
const uint64_t HUFFMAN_MAX_RATIO = 8;
// 8195 / 3 is about 2731.7, rounded up so that a block packed at the full ratio still passes.
const uint64_t LZ_MAX_RATIO = 2732;

// A code page in the header that is missing from this list makes TakeHeader fall back to 932.
const int ACCEPTED_CODE_PAGES[] = {932, 936, 949, 950, 1200, 1201, 1252, 32764, 32766, 32767, 65001};

uintptr_t Handle(OS_FILE_STREAM* stream)
{
    return reinterpret_cast<uintptr_t>(stream);
}

bool IsSeparator(uint32_t c)
{
    return c == '\\' || c == '/';
}

// A step of at least one byte is reported even when nothing decodes, so loops that walk a text
// still advance. The terminator gets a step too: callers test for 0 before they move on.
uint32_t CharAt(const ARCHIVE_READER* reader, const char* p, int* bytes)
{
    int n = 0;
    uint32_t c = CharCode_DecodeChar(p, reader->NameCodePage, &n);
    if (n <= 0) n = 1;
    if (bytes) *bytes = n;
    return c;
}

// Subtracting instead of adding keeps huge values from wrapping. With size 100, offset 10 and
// length 2^64 - 5, offset + length would wrap to 5 and pass; here the length is compared with 90
// and refused. An empty range at the very end is accepted.
bool RangeInside(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

uint64_t BlockSize(const ARCHIVE_READER* reader)
{
    return reader->Header.HeaderBlockSize;
}

// Returns 0 when there is neither an image nor a stream, so no range with bytes in it can pass a
// check against it.
uint64_t TotalSize(const ARCHIVE_READER* reader)
{
    if (reader->Image != nullptr) return reader->ImageSize;
    return reader->SourceStream ? static_cast<uint64_t>(reader->SourceStream->Size) : 0;
}

// The offset is in bytes from the start of the directory table, not an index. Nothing is checked
// here: callers pass 0, or offsets that CheckDirectory has accepted or range-checked just before.
ARCHIVE_DIR_ENTRY* DirectoryAt(ARCHIVE_READER* reader, uint64_t offset)
{
    return reinterpret_cast<ARCHIVE_DIR_ENTRY*>(reader->HeaderBlock + reader->Header.DirectoryTableOffset + offset);
}

ARCHIVE_FILE_ENTRY* FileAt(ARCHIVE_READER* reader, uint64_t offset)
{
    return reinterpret_cast<ARCHIVE_FILE_ENTRY*>(reader->HeaderBlock + reader->Header.FileTableOffset + offset);
}

// FirstFileOffset is a byte offset into the file table, and a directory's entries lie there one
// after another. The index must be below the directory's FileCount.
ARCHIVE_FILE_ENTRY* EntryOf(ARCHIVE_READER* reader, const ARCHIVE_DIR_ENTRY* directory, uint64_t index)
{
    return FileAt(reader, directory->FirstFileOffset + index * sizeof(ARCHIVE_FILE_ENTRY));
}

// Names count from the start of the header block itself, unlike directory and file entries, which
// have table offsets of their own.
const unsigned char* NameAt(const ARCHIVE_READER* reader, uint64_t offset)
{
    return reader->HeaderBlock + offset;
}

bool IsDirectoryEntry(const ARCHIVE_FILE_ENTRY* entry)
{
    return (entry->Attributes & ARCHIVE_ATTRIBUTE_DIRECTORY) != 0;
}

// A stored name is a 16-bit count of 4-byte units, a 16-bit byte sum, the upper-case form padded
// with zeros, then the name as spelled. Count and sum reject most mismatches cheaply, and equal
// counts keep memcmp inside both forms.
bool NameMatches(const unsigned char* stored, const ARCHIVE_SEARCH_NAME* name)
{
    if (Bytes_ReadLE16(stored) != name->Length || Bytes_ReadLE16(stored + 2) != name->Parity) return false;
    return memcmp(stored + 4, name->Form, size_t(name->Length) * 4) == 0;
}

// ---- Checking the tables at open ---------------------------------------------

bool NameIsValid(const ARCHIVE_READER* reader, uint64_t offset)
{
    uint64_t size = BlockSize(reader);
    if (!RangeInside(offset, 4, size)) return false;
    uint64_t formBytes = uint64_t(Bytes_ReadLE16(reader->HeaderBlock + offset)) * 4;
    // An empty form is refused. That also lets Archive_MakeSearchName use length 0 for a failed
    // name, since no stored name can equal it.
    if (formBytes == 0 || !RangeInside(offset + 4, formBytes, size)) return false;
    int unit = CharCode_GetUnitSize(reader->NameCodePage);
    // The spelled name after the form must end inside the block, because Archive_ConvertText later
    // reads it up to its terminator. The scan goes in whole code units: with 2-byte units, the
    // zero half of 41 00 does not count as an end.
    for (uint64_t p = offset + 4 + formBytes; p + unit <= size; p += unit) {
        bool zero = true;
        for (int k = 0; k < unit; k++) zero = zero && reader->HeaderBlock[p + k] == 0;
        if (zero) return true;
    }
    return false;
}

bool EntryDataIsValid(const ARCHIVE_READER* reader, const ARCHIVE_FILE_ENTRY* entry)
{
    uint64_t stored = Archive_GetStoredSize(reader, entry);
    // ARCHIVE_ABSENT is Archive_GetStoredSize's answer for sizes that cannot be true, so it must
    // be caught before it is used as a length.
    if (stored == ARCHIVE_ABSENT) return false;
    uint64_t total = TotalSize(reader);
    // Proves DataOffset is not beyond the archive, so the subtraction in the next test cannot
    // wrap.
    if (!RangeInside(reader->Header.DataOffset, 0, total)) return false;
    return RangeInside(entry->DataOffset, stored, total - reader->Header.DataOffset);
}

// One record is shared by the whole recursion, so Visits counts directories over the entire tree
// and not per branch.
struct CHECK_STATE {
    uint64_t Visits;
    // The number of directory records that fit in the table. A sound tree reaches each record at
    // most once, so more visits mean that records are shared.
    uint64_t MaxVisits;
};

// Every directory reachable from the root: its entries lie in the file table,
// every name is whole, subdirectories name this one as parent (so no walk can
// loop back), no directory is reached more often than the table has slots,
// and every file's stored bytes lie inside the archive.
bool CheckDirectory(ARCHIVE_READER* reader, uint64_t offset, int depth, CHECK_STATE* state)
{
    const ARCHIVE_HEADER& h = reader->Header;
    uint64_t size = BlockSize(reader);
    // Counting comes before any record is touched, so a table with entries that lead to the same
    // directories cannot make the check run on without end.
    if (depth > ARCHIVE_MAX_DEPTH || ++state->Visits > state->MaxVisits) return false;
    // The sum in the first test could wrap for a huge offset; the second test refuses that case.
    // Both must pass before DirectoryAt makes a pointer.
    if (!RangeInside(h.DirectoryTableOffset + offset, sizeof(ARCHIVE_DIR_ENTRY), size) ||
        offset > size) {
        return false;
    }
    ARCHIVE_DIR_ENTRY* directory = DirectoryAt(reader, offset);
    // CheckTables has already shown that FileTableOffset is within the block, so this does not go
    // below zero.
    uint64_t fileTableSize = size - h.FileTableOffset;
    // The count is compared by division first, so the multiplication in the second test cannot
    // overflow into a small, acceptable length.
    if (directory->FileCount > fileTableSize / sizeof(ARCHIVE_FILE_ENTRY) ||
        !RangeInside(directory->FirstFileOffset, directory->FileCount * sizeof(ARCHIVE_FILE_ENTRY), fileTableSize)) {
        return false;
    }
    // The root has no file entry that names it. Every other directory does, and
    // Archive_BuildEntryKeyText reads that entry's name, so it is checked here.
    if (depth > 0) {
        if (!RangeInside(directory->FileEntryOffset, sizeof(ARCHIVE_FILE_ENTRY), fileTableSize)) return false;
        if (!NameIsValid(reader, FileAt(reader, directory->FileEntryOffset)->NameOffset)) return false;
    }
    for (uint64_t i = 0; i < directory->FileCount; i++) {
        ARCHIVE_FILE_ENTRY* entry = EntryOf(reader, directory, i);
        if (!NameIsValid(reader, entry->NameOffset)) return false;
        if (!IsDirectoryEntry(entry)) {
            if (!EntryDataIsValid(reader, entry)) return false;
            continue;
        }
        // In a directory entry DataOffset is the child's offset in the directory table; in a file
        // entry it is the place of the stored bytes in the data area.
        uint64_t child = entry->DataOffset;
        if (!RangeInside(h.DirectoryTableOffset, 0, size) ||
            !RangeInside(child, sizeof(ARCHIVE_DIR_ENTRY), size - h.DirectoryTableOffset)) {
            return false;
        }
        // Parent links are followed by ".." in WalkPath and by the key text builder, which stops
        // only at the root. This test makes every chain of parents lead back there.
        if (DirectoryAt(reader, child)->ParentOffset != offset) return false;
        if (!CheckDirectory(reader, child, depth + 1, state)) return false;
    }
    return true;
}

bool CheckTables(ARCHIVE_READER* reader)
{
    const ARCHIVE_HEADER& h = reader->Header;
    uint64_t size = BlockSize(reader);
    if (h.FileTableOffset > size || h.DirectoryTableOffset > size ||
        !RangeInside(h.DirectoryTableOffset, sizeof(ARCHIVE_DIR_ENTRY), size)) {
        return false;
    }
    // The root's parent must be the absent mark. An entry that points back to offset 0 then fails
    // the parent test in CheckDirectory, since no directory lies at that offset.
    if (DirectoryAt(reader, 0)->ParentOffset != ARCHIVE_ABSENT) return false;
    // The limit is the whole records between the table's start and the block's end; a partial
    // record at the end is not counted.
    CHECK_STATE state = {0, (size - h.DirectoryTableOffset) / sizeof(ARCHIVE_DIR_ENTRY)};
    return CheckDirectory(reader, 0, 0, &state);
}

// ---- Opening -----------------------------------------------------------------

void StoreKeyText(ARCHIVE_READER* reader, const char* keyText)
{
    // Without a key text the built-in filler text is used, so a key is made in either case. The
    // text is kept beside the key because each file's own key is built from it.
    const char* text = keyText ? keyText : ARCHIVE_FILLER_TEXT;
    size_t n = strlen(text);
    // Longer texts are cut without an error. KeyText must hold ARCHIVE_KEY_TEXT_MAX bytes and the
    // closing zero.
    if (n > size_t(ARCHIVE_KEY_TEXT_MAX)) n = ARCHIVE_KEY_TEXT_MAX;
    memcpy(reader->KeyText, text, n);
    reader->KeyText[n] = 0;
    reader->KeyTextLength = n;
    Archive_MakeKey(reader->KeyText, n, reader->Key);
}

// Reads four bytes, so callers make sure that many exist: two letters, then the version as a
// little-endian 16-bit number.
bool MagicIsValid(const unsigned char* head)
{
    return head[0] == 'H' && head[1] == 'V' && Bytes_ReadLE16(head + 2) == ARCHIVE_VERSION;
}

void TakeHeader(ARCHIVE_READER* reader, const void* header)
{
    memcpy(&reader->Header, header, sizeof(ARCHIVE_HEADER));
    reader->NoKey = (reader->Header.Flags & ARCHIVE_FLAG_NO_KEY) ? 1 : 0;
    // Set first and replaced only by a listed code page, so the text functions never receive an
    // arbitrary number from the file.
    reader->NameCodePage = 932;
    for (int code : ACCEPTED_CODE_PAGES) {
        if (reader->Header.NameCodePage == uint32_t(code)) reader->NameCodePage = code;
    }
}

// The stored header block (a mutable copy) into the unpacked header block.
bool UnpackHeaderBlock(ARCHIVE_READER* reader, unsigned char* stored, uint64_t storedSize)
{
    uint64_t size = reader->Header.HeaderBlockSize;
    // The block must at least hold the root directory record, which CheckTables reads first.
    if (size < sizeof(ARCHIVE_DIR_ENTRY)) return false;
    // Works in place and from position 0, which is why callers pass a copy of the stored block and
    // not the archive image.
    if (!reader->NoKey) Archive_ApplyKey(stored, static_cast<int64_t>(storedSize), 0, reader->Key);
    // The block's size comes from the file: it is held against what the stored
    // block can hold before a block of that size is taken.
    bool unpacked = (reader->Header.Flags & ARCHIVE_FLAG_HEADER_UNPACKED) != 0;
    int64_t lzSize = 0;
    if (unpacked) {
        // The copy below takes size bytes from the stored block, so it must hold at least that
        // many.
        if (size > storedSize) return false;
    } else {
        // With no output buffer this run only measures how long the decoded data is, capped at
        // eight bytes per stored byte. The real decode follows once a buffer of that length
        // exists.
        lzSize = Archive_DecodeHuffmanBounded(stored, storedSize, nullptr, storedSize * HUFFMAN_MAX_RATIO);
        // The measured length must hold an LZ header and be able to yield the stated size: 100 LZ
        // bytes allow a block of at most 273,200 bytes.
        if (lzSize < int64_t(ARCHIVE_LZ_HEADER_SIZE) || size > uint64_t(lzSize) * LZ_MAX_RATIO) return false;
    }
    // From here the block belongs to the reader. On a later failure it is left in place, and the
    // open functions free it through ReleaseReader.
    reader->HeaderBlock = static_cast<unsigned char*>(Memory_Alloc(size, HV_HERE));
    if (reader->HeaderBlock == nullptr) return false;
    if (unpacked) {
        memcpy(reader->HeaderBlock, stored, size);
        return true;
    }
    unsigned char* lz = static_cast<unsigned char*>(Memory_Alloc(static_cast<size_t>(lzSize), HV_HERE));
    if (lz == nullptr) return false;
    // Both stages must give exactly the expected length. A short result would leave part of the
    // header block unset and the tables unreliable.
    bool ok = Archive_DecodeHuffmanBounded(stored, storedSize, lz, static_cast<uint64_t>(lzSize)) == lzSize &&
              Archive_DecodeLZBounded(lz, static_cast<uint64_t>(lzSize), reader->HeaderBlock, size) == int64_t(size);
    Memory_Free(lz);
    return ok;
}

// Stored header block location: (offset, size) inside an archive of `total` bytes.
bool HeaderBlockRange(const ARCHIVE_READER* reader, uint64_t total, uint64_t* offset, uint64_t* size)
{
    *offset = reader->Header.HeaderBlockOffset;
    // Checked first so that total - *offset below cannot wrap. A packed block has no stored length
    // of its own and runs to the archive's end: total 1000 and offset 900 give 100 bytes.
    if (*offset > total) return false;
    *size = (reader->Header.Flags & ARCHIVE_FLAG_HEADER_UNPACKED) ? reader->Header.HeaderBlockSize : total - *offset;
    return RangeInside(*offset, *size, total);
}

// The tables' offsets come from the file: they are checked before pointers are made from them.
bool FinishOpen(ARCHIVE_READER* reader)
{
    // Nothing after this point repeats the checks. Searches, walks and streams all rely on offsets
    // accepted here.
    if (!CheckTables(reader)) return false;
    reader->NameTable = reader->HeaderBlock;
    reader->FileTable = reinterpret_cast<ARCHIVE_FILE_ENTRY*>(reader->HeaderBlock + reader->Header.FileTableOffset);
    reader->RootDirectory = DirectoryAt(reader, 0);
    reader->CurrentDirectory = reader->RootDirectory;
    return true;
}

// Needs Image and ImageSize to be set. The stored header block is copied out because
// UnpackHeaderBlock unscrambles in place, and the image may be the caller's memory.
bool HeaderFromImage(ARCHIVE_READER* reader)
{
    if (reader->ImageSize < sizeof(ARCHIVE_HEADER) || !MagicIsValid(reader->Image)) return false;
    TakeHeader(reader, reader->Image);
    uint64_t offset, size;
    if (!HeaderBlockRange(reader, reader->ImageSize, &offset, &size)) return false;
    unsigned char* stored = static_cast<unsigned char*>(Memory_Alloc(size ? size : 1, HV_HERE));
    if (stored == nullptr) return false;
    memcpy(stored, reader->Image + offset, size);
    bool ok = UnpackHeaderBlock(reader, stored, size) && FinishOpen(reader);
    Memory_Free(stored);
    return ok;
}

// The image is freed unless it is the caller's own memory; a private copy made from the caller's
// image is freed. The record is then zeroed, so IsOpen is false, the key is gone and the record
// can be opened again.
void ReleaseReader(ARCHIVE_READER* reader)
{
    if (reader->SourceStream) File_OsClose(Handle(reader->SourceStream));
    if (reader->LoadStream) File_OsClose(Handle(reader->LoadStream));
    if (!reader->CallersImage || reader->Copied) Memory_Free(reader->Image);
    Memory_Free(reader->HeaderBlock);
    Archive_InitRecord(reader);
}

bool IsOpen(const ARCHIVE_READER* reader)
{
    return reader->SourceStream != nullptr || reader->Image != nullptr;
}

// This is more than a wait: Archive_CheckLoadDone also closes the load stream and unscrambles the
// image, so after this call the image is ready to use.
void WaitLoad(ARCHIVE_READER* reader)
{
    while (Archive_CheckLoadDone(reader) == 0) Thread_SleepFor(0);
}

} // namespace

// Reads, waits until the stream is idle, then unscrambles from the position
// (with a key and -1: the stream's position before the read).
size_t Archive_ReadKeyed(void* buffer, size_t count, OS_FILE_STREAM* stream, const unsigned char* key,
                         int64_t position)
{
    // Must be taken before the read, because reading moves the stream's position and the key is
    // applied by position.
    if (key != nullptr && position == -1) position = File_OsTell(reinterpret_cast<uintptr_t>(stream));
    size_t read = File_OsRead(buffer, 1, count, reinterpret_cast<uintptr_t>(stream));
    while (File_OsIsIdle(reinterpret_cast<uintptr_t>(stream)) == 0) Thread_SleepFor(1);
    // Only the bytes that were read are unscrambled, and only once the stream is idle, as the
    // buffer may still be filling until then.
    if (key != nullptr) Archive_ApplyKey(buffer, static_cast<int64_t>(read), position, key);
    return read;
}

// Converts a text from one code to another one character at a time; -1 when
// it had to be cut (at a whole character, terminated within outBytes).
int Archive_ConvertText(const void* source, int fromCode, void* out, size_t outBytes, int toCode)
{
    const unsigned char* s = static_cast<const unsigned char*>(source);
    unsigned char* d = static_cast<unsigned char*>(out);
    // Encoding with no output only measures. The result is the width of a terminator in the target
    // code.
    int terminator = CharCode_EncodeChar(0, toCode, nullptr, 16);
    size_t used = 0;
    // When not even a terminator fits, nothing is written, so the output must not be read after
    // this failure.
    if (terminator <= 0 || outBytes < size_t(terminator)) return -1;
    int result = 0;
    for (;;) {
        int bytes = 0;
        uint32_t c = CharCode_DecodeChar(s, fromCode, &bytes);
        // A byte that does not decode is skipped. This is tested before the zero test, so a failed
        // decode is not mistaken for the end of the text.
        if (bytes == 0) {
            s += 1;
            continue;
        }
        if (c == 0) break;
        s += bytes;
        // Room for the terminator is held back, so it always fits. With 4 output bytes and a
        // 2-byte code, "AB" gives A with 2 bytes left for it, then B with 0 left: the result is
        // "A", terminated, and -1.
        int n = CharCode_EncodeChar(c, toCode, nullptr, outBytes - used - terminator);
        if (n <= 0) {
            result = -1;
            break;
        }
        CharCode_EncodeChar(c, toCode, d + used, n);
        used += n;
    }
    CharCode_EncodeChar(0, toCode, d + used, terminator);
    return result;
}

namespace {

// Walks the path; on failure *failedAtLast tells whether the failing
// component ended the path.
int WalkPath(ARCHIVE_READER* reader, const char* path, int change, ARCHIVE_SEARCH_NAME* last, bool* failedAtLast)
{
    // Restored on failure only when change is set. Otherwise the current directory stays where the
    // walk failed, which Archive_FindFile uses, so such callers must save and restore it
    // themselves. On success the walk leaves the entered directory current in both cases.
    ARCHIVE_DIR_ENTRY* saved = reader->CurrentDirectory;
    ARCHIVE_SEARCH_NAME local;
    // The caller's record is refilled for each component, so after a failure it holds the name
    // that was not found.
    ARCHIVE_SEARCH_NAME* name = last ? last : &local;
    if (failedAtLast) *failedAtLast = false;
    int b0 = 0, b1 = 0;
    uint32_t c0 = CharAt(reader, path, &b0);
    // Each further character is read only if the one before was not the terminator, so short paths
    // are not read past their end.
    uint32_t c1 = c0 ? CharAt(reader, path + b0, &b1) : 0;
    uint32_t c2 = c1 ? CharAt(reader, path + b0 + b1, nullptr) : 0;
    // This form, the lone separator and ".." are recognised only as the whole path. Inside a
    // longer path, dots are looked up like any other name.
    if (c0 == '.' && c1 == 0) return 0;
    if (IsSeparator(c0) && c1 == 0) {
        reader->CurrentDirectory = reader->RootDirectory;
        return 0;
    }
    if (c0 == '.' && c1 == '.' && c2 == 0) {
        // The root's parent is the absent mark and not an offset, so going up from it has to be
        // refused.
        if (reader->CurrentDirectory == reader->RootDirectory) return -1;
        reader->CurrentDirectory = DirectoryAt(reader, reader->CurrentDirectory->ParentOffset);
        return 0;
    }
    const char* p = path;
    for (;;) {
        int bytes = 0;
        uint32_t c = CharAt(reader, p, &bytes);
        if (c == 0) return 0;
        // The separator after a component is consumed at the end of the loop, so one met here
        // leads the path, or directly follows another, and the walk starts from the root.
        if (IsSeparator(c)) {
            reader->CurrentDirectory = reader->RootDirectory;
            p += bytes;
            continue;
        }
        int length = 0;
        // length is filled in even when the name is too long, so the test for the last component
        // below still works after a failure.
        bool ok = Archive_MakeSearchName(reader, name, p, &length) == 0 && Archive_EnterDirectory(reader, name) == 0;
        uint32_t after = CharAt(reader, p + length, &bytes);
        // A separator that ends the path still leaves this the last component.
        bool last = after == 0 || CharAt(reader, p + length + bytes, nullptr) == 0;
        if (!ok) {
            if (failedAtLast) *failedAtLast = last;
            if (change) reader->CurrentDirectory = saved;
            return -1;
        }
        if (last) return 0;
        p += length + bytes;
    }
}

// ---- Archived-file stream helpers ------------------------------------------

uint64_t LzLength(const ARCHIVE_FILE_ENTRY* entry)
{
    // The length of the data the Huffman stage has to yield: the LZ data if there is any,
    // otherwise the file itself.
    return entry->LZSize != ARCHIVE_ABSENT ? entry->LZSize : entry->Size;
}

// HuffmanPortion is in KiB. Below 255, a longer entry has only its first and last portion coded
// and its middle stored as it is. With 10, entries over 20,480 bytes are split this way; 20,480
// exactly is coded whole.
bool IsHeadTail(const ARCHIVE_READER* reader, const ARCHIVE_FILE_ENTRY* entry)
{
    uint64_t h = reader->Header.HuffmanPortion;
    return entry->HuffmanSize != ARCHIVE_ABSENT && h < 255 && LzLength(entry) > h * 2048;
}

// Undoes Huffman (with the head and tail put back) and LZ on the unscrambled
// stored bytes; every stage must give exactly the size the entry states.
bool UnpackStored(const ARCHIVE_READER* reader, const ARCHIVE_FILE_ENTRY* entry, const unsigned char* stored,
                  unsigned char* out)
{
    uint64_t lzLength = LzLength(entry);
    bool lz = entry->LZSize != ARCHIVE_ABSENT;
    // Callers come here only for entries with at least one packing stage, so without Huffman the
    // stored bytes are LZ data.
    if (entry->HuffmanSize == ARCHIVE_ABSENT) {
        return Archive_DecodeLZBounded(stored, lzLength, out, entry->Size) == int64_t(entry->Size);
    }
    // Without LZ, Huffman decodes straight into the output, which has the same length. With LZ a
    // separate buffer is needed, because LZ reads it while writing the output.
    unsigned char* target = out;
    if (lz) {
        target = static_cast<unsigned char*>(Memory_Alloc(lzLength ? lzLength : 1, HV_HERE));
        if (target == nullptr) return false;
    }
    bool headTail = IsHeadTail(reader, entry);
    uint64_t part = uint64_t(reader->Header.HuffmanPortion) * 1024;
    uint64_t coded = headTail ? part * 2 : lzLength;
    bool ok = Archive_DecodeHuffmanBounded(stored, entry->HuffmanSize, target, coded) == int64_t(coded);
    if (ok && headTail) {
        // Head and tail are decoded side by side, so the tail has to move to the end before the
        // middle is copied over its old place. With portion 10 and length 25,000, the tail goes
        // from 10,240 to 14,760 and the middle fills the 4,520 bytes between. Source and target
        // can overlap, hence memmove.
        memmove(target + lzLength - part, target + part, part);
        memcpy(target + part, stored + entry->HuffmanSize, lzLength - part * 2);
    }
    if (ok && lz) ok = Archive_DecodeLZBounded(target, lzLength, out, entry->Size) == int64_t(entry->Size);
    if (lz) Memory_Free(target);
    return ok;
}

// ArchiveFile_IsIdle does the unscrambling and unpacking, so polling it here finishes the
// operation as well as waiting for it.
void CompletePending(ARCHIVE_FILE_STREAM* stream)
{
    while (ArchiveFile_IsIdle(stream) == 0) Thread_SleepFor(1);
}

uint64_t EntryFileOffset(const ARCHIVE_READER* reader, const ARCHIVE_FILE_ENTRY* entry)
{
    return reader->Header.DataOffset + entry->DataOffset;
}

// Zeroing the record leaves Entry null, which the other stream calls take as not open, and also
// clears the key. The reader is only borrowed and is left alone.
void ReleaseStream(ARCHIVE_FILE_STREAM* stream)
{
    Memory_Free(stream->Unpacked);
    Memory_Free(stream->Work);
    if (stream->FileStream) File_OsClose(Handle(stream->FileStream));
    memset(stream, 0, sizeof(*stream));
}

} // namespace

// ---- Opening and closing --------------------------------------------------

void Archive_InitRecord(ARCHIVE_READER* reader)
{
    // Frees nothing. Use it on a new record or one already released: the open functions read the
    // record through IsOpen, so it must be initialised before the first open.
    memset(reader, 0, sizeof(*reader));
}

// Only the header block is held in memory. The file stays open until Archive_Close, and each
// archived-file stream opens the archive again for itself.
int Archive_OpenStreamed(ARCHIVE_READER* reader, const wchar_t* path, const char* keyText)
{
    if (IsOpen(reader)) return -1;
    StoreKeyText(reader, keyText);
    String_CopyBoundedW(reader->ArchivePath, sizeof(reader->ArchivePath), path);
    // ArchivePath is used again by ArchiveFile_Open, so a path that had to be cut is refused.
    if (String_LengthW(path) >= sizeof(reader->ArchivePath) / sizeof(wchar_t)) return -1;
    reader->SourceStream = reinterpret_cast<OS_FILE_STREAM*>(File_OsOpen(path, 0, 1, 0));
    if (reader->SourceStream == nullptr) return -1;
    unsigned char header[sizeof(ARCHIVE_HEADER)];
    uintptr_t file = Handle(reader->SourceStream);
    bool ok = File_OsRead(header, 4, 1, file) == 1 && MagicIsValid(header) &&
              File_OsRead(header + 4, sizeof(header) - 4, 1, file) == 1;
    uint64_t offset = 0, size = 0;
    if (ok) {
        TakeHeader(reader, header);
        // There is no image yet, so the total is the source stream's size.
        ok = HeaderBlockRange(reader, TotalSize(reader), &offset, &size);
    }
    unsigned char* stored = ok ? static_cast<unsigned char*>(Memory_Alloc(size ? size : 1, HV_HERE)) : nullptr;
    // No key is passed, so Archive_ReadKeyed serves only to read and wait until idle;
    // UnpackHeaderBlock applies the key afterwards. The conditions run left to right, and each
    // needs the one before.
    ok = stored != nullptr && File_OsSeek(file, static_cast<int64_t>(offset), 0) == 0 &&
         Archive_ReadKeyed(stored, size, reader->SourceStream, nullptr, 0) == size &&
         UnpackHeaderBlock(reader, stored, size) && FinishOpen(reader);
    Memory_Free(stored);
    if (!ok) {
        ReleaseReader(reader);
        return -1;
    }
    return 0;
}

int Archive_OpenWhole(ARCHIVE_READER* reader, const wchar_t* path, const char* keyText, int async)
{
    if (IsOpen(reader)) return -1;
    StoreKeyText(reader, keyText);
    if (String_LengthW(path) >= sizeof(reader->ArchivePath) / sizeof(wchar_t)) return -1;
    String_CopyBoundedW(reader->ArchivePath, sizeof(reader->ArchivePath), path);
    reader->LoadStream = reinterpret_cast<OS_FILE_STREAM*>(File_OsOpen(path, 0, 1, 0));
    if (reader->LoadStream == nullptr) return -1;
    uintptr_t file = Handle(reader->LoadStream);
    // The size is found by seeking to the end and asking for the position, then the stream goes
    // back to the start.
    File_OsSeek(file, 0, 2);
    reader->ImageSize = static_cast<uint64_t>(File_OsTell(file));
    File_OsSeek(file, 0, 0);
    unsigned char head[4];
    // The first bytes and the size are checked before memory for the whole file is taken.
    bool ok = File_OsRead(head, 4, 1, file) == 1 && MagicIsValid(head) && reader->ImageSize >= sizeof(ARCHIVE_HEADER);
    if (ok) {
        reader->Image = static_cast<unsigned char*>(Memory_Alloc(reader->ImageSize, HV_HERE));
        ok = reader->Image != nullptr && File_OsSeek(file, 0, 0) == 0 &&
             File_OsRead(reader->Image, reader->ImageSize, 1, file) == 1;
    }
    reader->HeldInMemory = 1;
    // Set before the header is read. On success Archive_CheckLoadDone sees it, closes the load
    // stream and unscrambles the files, which needs the tables from HeaderFromImage.
    reader->LoadPending = 1;
    ok = ok && HeaderFromImage(reader);
    if (!ok) {
        ReleaseReader(reader);
        return -1;
    }
    // With async set, that last step is left to the first later call that goes through WaitLoad or
    // Archive_CheckLoadDone.
    if (!async) WaitLoad(reader);
    return 0;
}

// Without copy, the image must stay valid until the archive is closed. If the archive has a key
// and keepScrambled is not set, the caller's bytes are changed in place meanwhile.
int Archive_OpenFromMemory(ARCHIVE_READER* reader, void* image, int imageSize, int copy, int keepScrambled,
                           const char* keyText, const wchar_t* path)
{
    if (IsOpen(reader) || image == nullptr || imageSize < int(sizeof(ARCHIVE_HEADER))) return -1;
    StoreKeyText(reader, keyText);
    if (path != nullptr) String_CopyBoundedW(reader->ArchivePath, sizeof(reader->ArchivePath), path);
    reader->ImageSize = static_cast<uint64_t>(imageSize);
    if (copy) {
        reader->Image = static_cast<unsigned char*>(Memory_Alloc(reader->ImageSize, HV_HERE));
        if (reader->Image == nullptr) return -1;
        memcpy(reader->Image, image, reader->ImageSize);
        reader->CallerImage = image;
        // A private copy can be unscrambled at once without touching the caller's bytes, so the
        // option is dropped.
        keepScrambled = 0;
    } else {
        reader->Image = static_cast<unsigned char*>(image);
    }
    reader->HeldInMemory = 1;
    // These flags must be set before HeaderFromImage, because ReleaseReader uses them on failure
    // to decide whether the image may be freed.
    reader->CallersImage = 1;
    reader->Copied = copy ? 1 : 0;
    reader->KeepScrambled = keepScrambled ? 1 : 0;
    if (!HeaderFromImage(reader)) {
        ReleaseReader(reader);
        return -1;
    }
    // Comes after the header because the pass follows the directory tree, which has to be checked
    // first.
    if (!reader->NoKey && !reader->KeepScrambled) {
        char buffer[2048];
        Archive_UnscrambleTree(reader, reader->RootDirectory, buffer);
    }
    return 0;
}

int Archive_Close(ARCHIVE_READER* reader)
{
    if (!IsOpen(reader) && reader->HeaderBlock == nullptr) return 0;
    // A pending load still uses the image and its stream, so it is finished before either is
    // released.
    WaitLoad(reader);
    // The caller's own image was unscrambled in place at open, so the same pass runs again to give
    // the bytes back as they were. This depends on Archive_ApplyKey undoing itself when applied a
    // second time with the same key and position.
    if (reader->CallersImage && !reader->Copied && !reader->NoKey && !reader->KeepScrambled && reader->HeaderBlock) {
        char buffer[2048];
        Archive_UnscrambleTree(reader, reader->RootDirectory, buffer);
    }
    ReleaseReader(reader);
    return 0;
}

// Archive_Close returns early for a record that is not open; the extra reset clears such a record
// too, for example a key text left by a refused open.
int Archive_CloseMemory(ARCHIVE_READER* reader)
{
    Archive_Close(reader);
    Archive_InitRecord(reader);
    return 0;
}

// Returns 1 when nothing is pending or the load has just been completed, 0 while the stream is
// busy. The call that finds it idle does the finishing work.
int Archive_CheckLoadDone(ARCHIVE_READER* reader)
{
    if (!reader->LoadPending) return 1;
    if (File_OsIsIdle(Handle(reader->LoadStream)) == 0) return 0;
    File_OsClose(Handle(reader->LoadStream));
    reader->LoadStream = nullptr;
    // Cleared together with the stream, so the unscrambling below runs once. A second pass would
    // scramble the files again.
    reader->LoadPending = 0;
    if (!reader->NoKey) {
        char buffer[2048];
        Archive_UnscrambleTree(reader, reader->RootDirectory, buffer);
    }
    return 1;
}

// ---- Queries ---------------------------------------------------------------

void* Archive_GetMemoryImage(ARCHIVE_READER* reader)
{
    // The wait means the caller gets an image that has been through the load's unscrambling. It
    // stays the reader's memory; a streamed archive gives null.
    WaitLoad(reader);
    return reader->HeldInMemory ? reader->Image : nullptr;
}

int Archive_FindFileLocation(ARCHIVE_READER* reader, int code, const void* path, int* offset, int* size)
{
    WaitLoad(reader);
    char converted[4096];
    const char* name = static_cast<const char*>(path);
    // A path already in the archive's code is used directly. Others are converted, and one too
    // long for the buffer fails, since a cut path could name a different file.
    if (code != reader->NameCodePage) {
        if (Archive_ConvertText(path, code, converted, sizeof(converted), reader->NameCodePage) < 0) return -1;
        name = converted;
    }
    ARCHIVE_FILE_ENTRY* entry = Archive_FindFile(reader, name, nullptr);
    if (entry == nullptr) return -1;
    // The offset is that of the stored bytes, counted from the archive's start, while the size
    // below is the unpacked one. For a packed file the two do not describe the same range.
    if (offset) *offset = static_cast<int>(EntryFileOffset(reader, entry));
    if (size) *size = static_cast<int>(entry->Size);
    return 0;
}

int Archive_ChangeDirectory(ARCHIVE_READER* reader, int code, const void* path)
{
    WaitLoad(reader);
    char converted[4096];
    const char* name = static_cast<const char*>(path);
    if (code != reader->NameCodePage) {
        if (Archive_ConvertText(path, code, converted, sizeof(converted), reader->NameCodePage) < 0) return -1;
        name = converted;
    }
    // With change set, a failed walk leaves the current directory as it was.
    return Archive_WalkPath(reader, name, 1, nullptr);
}

ARCHIVE_FILE_ENTRY* Archive_FindFile(ARCHIVE_READER* reader, const char* path, ARCHIVE_DIR_ENTRY** directory)
{
    WaitLoad(reader);
    ARCHIVE_DIR_ENTRY* saved = reader->CurrentDirectory;
    ARCHIVE_SEARCH_NAME name;
    bool hasSeparator = false;
    // Steps by whole characters, because in code pages such as 932 the second byte of a character
    // can equal a backslash.
    for (const char* p = path;;) {
        int bytes = 0;
        uint32_t c = CharAt(reader, p, &bytes);
        if (c == 0) break;
        if (IsSeparator(c)) hasSeparator = true;
        p += bytes;
    }
    if (!hasSeparator) {
        if (Archive_MakeSearchName(reader, &name, path, nullptr) < 0) return nullptr;
    } else {
        bool failedAtLast = false;
        // The walk is expected to fail, and at the last component, since a file cannot be entered.
        // For "DIR\A.TXT" it enters DIR, fails on A.TXT and leaves DIR current and A.TXT in name.
        // Success means the path is a directory; an earlier failure means a directory on the way
        // is missing.
        if (WalkPath(reader, path, 0, &name, &failedAtLast) == 0 || !failedAtLast) {
            reader->CurrentDirectory = saved;
            return nullptr;
        }
    }
    ARCHIVE_DIR_ENTRY* searched = reader->CurrentDirectory;
    // Put back before the search, so finding a file never moves the current directory, whatever
    // the result.
    reader->CurrentDirectory = saved;
    for (uint64_t i = 0; i < searched->FileCount; i++) {
        ARCHIVE_FILE_ENTRY* entry = EntryOf(reader, searched, i);
        if (IsDirectoryEntry(entry) || !NameMatches(NameAt(reader, entry->NameOffset), &name)) continue;
        if (directory) *directory = searched;
        return entry;
    }
    return nullptr;
}

namespace {

// Finds the next entry (or "." and "..") at or after the search's index.
int MatchStep(ARCHIVE_SEARCH* search, FILE_FIND_INFO_W* info)
{
    ARCHIVE_READER* reader = search->Reader;
    ARCHIVE_DIR_ENTRY* directory = search->Directory;
    uint64_t count = directory->FileCount;
    // The dot names come after the real entries. In a subdirectory with 3 entries, 0 to 2 are
    // entries, 3 is "." and 4 is ".."; the root has no "..".
    uint64_t total = count + (directory == reader->RootDirectory ? 1 : 2);
    for (uint64_t i = search->NextIndex; i < total; i++) {
        const char* name;
        char formText[1028];
        ARCHIVE_FILE_ENTRY* entry = nullptr;
        if (i < count) {
            entry = EntryOf(reader, directory, i);
            const unsigned char* stored = NameAt(reader, entry->NameOffset);
            size_t formBytes = size_t(Bytes_ReadLE16(stored)) * 4;
            // The buffer keeps 4 bytes for the terminator, so forms over 1024 bytes cannot be
            // tested and are passed over.
            if (formBytes > sizeof(formText) - 4) continue;
            memcpy(formText, stored + 4, formBytes);
            // Four zero bytes end the text whatever the width of the code unit.
            memset(formText + formBytes, 0, 4);
            name = formText;
        } else {
            name = i == count ? "." : "..";
            // The dot names are single-byte literals, while the matcher reads text in the
            // archive's code, so wider codes need them converted.
            if (CharCode_GetUnitSize(reader->NameCodePage) != 1) {
                Archive_ConvertText(name, CHAR_CODE_CP1252, formText, sizeof(formText), reader->NameCodePage);
                name = formText;
            }
        }
        if (Archive_MatchWildcard(reader, name, search->Pattern) != 0) continue;
        // Left at the match itself. Archive_FindFirst and Archive_FindNext add one, so the next
        // step does not return the same entry.
        search->NextIndex = static_cast<uint32_t>(i);
        if (info == nullptr) return 0;
        memset(info, 0, sizeof(*info));
        // A search may run before start-up has chosen the process's codes.
        if (CharCodeSettings.WCharCode == 0) CharCode_InitSettings();
        int wideCode = CharCodeSettings.WCharCode;
        if (entry != nullptr) {
            const unsigned char* stored = NameAt(reader, entry->NameOffset);
            // Matching used the upper-case form; the caller is given the name as spelled, which
            // follows the form in the stored record.
            Archive_ConvertText(stored + 4 + size_t(Bytes_ReadLE16(stored)) * 4, reader->NameCodePage, info->Name,
                        sizeof(info->Name), wideCode);
            info->IsDirectory = IsDirectoryEntry(entry) ? 1 : 0;
            info->Size = entry->Size;
            FILETIME created, written;
            created.dwLowDateTime = static_cast<DWORD>(entry->CreationTime);
            created.dwHighDateTime = static_cast<DWORD>(entry->CreationTime >> 32);
            written.dwLowDateTime = static_cast<DWORD>(entry->LastWriteTime);
            written.dwHighDateTime = static_cast<DWORD>(entry->LastWriteTime >> 32);
            File_FileTimeToDate(&created, &info->CreationTime);
            File_FileTimeToDate(&written, &info->LastWriteTime);
        } else {
            Archive_ConvertText(i == count ? "." : "..", CHAR_CODE_CP1252, info->Name, sizeof(info->Name), wideCode);
            info->IsDirectory = 1;
        }
        return 0;
    }
    return -1;
}

} // namespace

ARCHIVE_SEARCH* Archive_FindFirst(ARCHIVE_READER* reader, const char* pattern, FILE_FIND_INFO_W* info)
{
    // Failure is reported as -1 cast to a pointer, not as null, so callers must compare with that
    // value.
    ARCHIVE_SEARCH* failed = reinterpret_cast<ARCHIVE_SEARCH*>(intptr_t(-1));
    WaitLoad(reader);
    ARCHIVE_SEARCH* search = static_cast<ARCHIVE_SEARCH*>(Memory_AllocZero(sizeof(ARCHIVE_SEARCH), HV_HERE));
    if (search == nullptr) return failed;
    char directoryPart[1536];
    Archive_SplitPattern(reader, pattern, search->Pattern, sizeof(search->Pattern), directoryPart,
                         sizeof(directoryPart));
    // Stored forms are upper-case, so the pattern is raised to match them without regard to case.
    CharCode_StrToUpper(reader->NameCodePage, search->Pattern);
    CharCode_StrToUpper(reader->NameCodePage, directoryPart);
    search->Reader = reader;
    ARCHIVE_DIR_ENTRY* saved = reader->CurrentDirectory;
    // An empty directory part means the search runs in the current directory.
    if (CharAt(reader, directoryPart, nullptr) != 0) {
        if (Archive_WalkPath(reader, directoryPart, 0, nullptr) < 0) {
            reader->CurrentDirectory = saved;
            Memory_Free(search);
            return failed;
        }
    }
    // The search keeps its own directory, so later directory changes do not affect it. It points
    // into the reader's header block, so the archive must stay open while the search is used.
    search->Directory = reader->CurrentDirectory;
    reader->CurrentDirectory = saved;
    search->NextIndex = 0;
    if (MatchStep(search, info) < 0) {
        Memory_Free(search);
        return failed;
    }
    search->NextIndex++;
    return search;
}

// After the last match NextIndex is left unchanged, so further calls go on returning -1.
int Archive_FindNext(ARCHIVE_SEARCH* search, FILE_FIND_INFO_W* info)
{
    if (MatchStep(search, info) < 0) return -1;
    search->NextIndex++;
    return 0;
}

// Takes a search that Archive_FindFirst returned on success, never its -1 failure value.
int Archive_FindClose(ARCHIVE_SEARCH* search)
{
    Memory_Free(search);
    return 0;
}

// Returns 0 for a match and -1 otherwise. Case is compared exactly, so callers raise both texts to
// upper case beforehand.
int Archive_MatchWildcard(ARCHIVE_READER* reader, const char* name, const char* pattern)
{
    int nb = 0, pb = 0;
    for (;;) {
        uint32_t n = CharAt(reader, name, &nb);
        uint32_t p = CharAt(reader, pattern, &pb);
        if (n != 0 && p == 0) return -1;
        // The name is used up, so what is left of the pattern may only be stars: "AB*" accepts
        // "AB", but "AB?" does not.
        if (n == 0 && p != 0) {
            if (p != '*') return -1;
            while (CharAt(reader, pattern, &pb) == '*') pattern += pb;
            return CharAt(reader, pattern, nullptr) == 0 ? 0 : -1;
        }
        if (n == 0) return 0;
        if (p == '*') {
            while (CharAt(reader, pattern, &pb) == '*') pattern += pb;
            uint32_t next = CharAt(reader, pattern, &pb);
            // A star at the pattern's end accepts whatever is left of the name.
            if (next == 0) return 0;
            // The name is skipped up to the first character equal to the one after the star, and
            // both texts then go on behind it. With "A*C" and "ABBC", the two B's are skipped and
            // C is consumed.
            for (;;) {
                uint32_t c = CharAt(reader, name, &nb);
                if (c == 0) return -1;
                name += nb;
                if (c == next) break;
            }
            pattern += pb;
            continue;
        }
        if (p != '?' && p != n) return -1;
        name += nb;
        pattern += pb;
    }
}

int Archive_MakeSearchName(ARCHIVE_READER* reader, ARCHIVE_SEARCH_NAME* out, const char* name, int* byteLength)
{
    size_t used = 0;
    uint32_t parity = 0;
    const char* p = name;
    bool overflow = false;
    for (;;) {
        int bytes = 0;
        uint32_t c = CharAt(reader, p, &bytes);
        if (c == 0 || IsSeparator(c)) break;
        unsigned char encoded[8];
        int n;
        // Only the letters a to z are raised; all other characters are copied byte for byte.
        // Adding the bytes after this step makes the sum independent of the case typed.
        if (c >= 'a' && c <= 'z') {
            n = CharCode_EncodeChar(c - 32, reader->NameCodePage, encoded, sizeof(encoded));
        } else {
            n = bytes;
            memcpy(encoded, p, bytes);
        }
        // After an overflow the loop goes on without storing, so that byteLength still covers the
        // whole component and WalkPath can find what follows it.
        if (used + n + 1 > sizeof(out->Form)) overflow = true;
        else memcpy(out->Form + used, encoded, n);
        for (int k = 0; k < n; k++) parity += encoded[k];
        used += n;
        p += bytes;
    }
    if (byteLength) *byteLength = static_cast<int>(p - name);
    // There is always at least one closing zero byte: 3 bytes take one unit with 1 zero, while 4
    // bytes take two units with 4 zeros. In a single-byte code, "ab" becomes AB and two zeros,
    // Length 1 and Parity 65 + 66 = 131.
    size_t units = used / 4 + 1;
    if (overflow || units * 4 > sizeof(out->Form)) {
        out->Length = 0;
        out->Parity = 0;
        return -1;
    }
    // The padding has to be zero because NameMatches compares whole units.
    memset(out->Form + used, 0, units * 4 - used);
    out->Length = static_cast<uint16_t>(units);
    out->Parity = static_cast<uint16_t>(parity);
    return 0;
}

// After a failure with change 0, the caller must put CurrentDirectory back, as Archive_FindFirst
// does.
int Archive_WalkPath(ARCHIVE_READER* reader, const char* path, int change, ARCHIVE_SEARCH_NAME* last)
{
    return WalkPath(reader, path, change, last, nullptr);
}

// Goes down one level only. Files with the same name are passed over, and the current directory is
// unchanged when nothing matches.
int Archive_EnterDirectory(ARCHIVE_READER* reader, const ARCHIVE_SEARCH_NAME* name)
{
    ARCHIVE_DIR_ENTRY* current = reader->CurrentDirectory;
    for (uint64_t i = 0; i < current->FileCount; i++) {
        ARCHIVE_FILE_ENTRY* entry = EntryOf(reader, current, i);
        if (!IsDirectoryEntry(entry) || !NameMatches(NameAt(reader, entry->NameOffset), name)) continue;
        reader->CurrentDirectory = DirectoryAt(reader, entry->DataOffset);
        return 0;
    }
    return -1;
}

void Archive_SplitPattern(ARCHIVE_READER* reader, const char* pattern, char* filePart, size_t fileCapacity,
                          char* directoryPart, size_t directoryCapacity)
{
    const char* divider = nullptr;
    for (const char* p = pattern;;) {
        int bytes = 0;
        uint32_t c = CharAt(reader, p, &bytes);
        if (c == 0) break;
        // The last separator or colon wins: "DIR\*.TXT" gives "DIR" and "*.TXT", with the divider
        // in neither part.
        if (IsSeparator(c) || c == ':') divider = p;
        p += bytes;
    }
    int unit = CharCode_GetUnitSize(reader->NameCodePage);
    auto copy = [unit](char* out, size_t capacity, const char* from, size_t bytes) {
        if (capacity < size_t(unit)) return;
        // Cuts to whole code units and leaves room for a terminator. With capacity 5 and unit 2,
        // the limit is 2 bytes of text and 2 of terminator, and the odd byte stays unused.
        size_t limit = (capacity - unit) / unit * unit;
        if (bytes > limit) bytes = limit;
        memcpy(out, from, bytes);
        memset(out + bytes, 0, unit);
    };
    const char* file = pattern;
    size_t directoryBytes = 0;
    if (divider != nullptr) {
        int bytes = 0;
        CharAt(reader, divider, &bytes);
        file = divider + bytes;
        directoryBytes = static_cast<size_t>(divider - pattern);
    }
    size_t fileBytes = 0;
    for (const char* p = file;;) {
        int bytes = 0;
        if (CharAt(reader, p, &bytes) == 0) break;
        p += bytes;
        fileBytes += bytes;
    }
    copy(filePart, fileCapacity, file, fileBytes);
    copy(directoryPart, directoryCapacity, pattern, directoryBytes);
}

// The text is the archive's key text, the file's name, then the directory names from the innermost
// outwards, without the root. For key text K and A\SUB\B.TXT it is "KB.TXTSUBA". directory must be
// the one that holds the entry, or the key will differ.
size_t Archive_BuildEntryKeyText(ARCHIVE_READER* reader, ARCHIVE_DIR_ENTRY* directory, ARCHIVE_FILE_ENTRY* entry,
                                 char* buffer)
{
    // Callers give 2048 bytes; stopping at 2040 leaves room for the closing zero. Longer texts are
    // cut.
    const size_t limit = 2040;
    size_t used = 0;
    auto add = [&](const void* bytes, size_t n) {
        if (n > limit - used) n = limit - used;
        memcpy(buffer + used, bytes, n);
        used += n;
    };
    add(reader->KeyText, static_cast<size_t>(reader->KeyTextLength));
    auto addName = [&](const ARCHIVE_FILE_ENTRY* named) {
        const unsigned char* stored = NameAt(reader, named->NameOffset);
        // Names are taken from the upper-case form up to the first zero byte, so neither padding
        // nor the spelling of the name enters the key.
        size_t formBytes = size_t(Bytes_ReadLE16(stored)) * 4;
        size_t n = 0;
        while (n < formBytes && stored[4 + n] != 0) n++;
        add(stored + 4, n);
    };
    addName(entry);
    // Ends at the root because CheckDirectory has matched every child's parent link with the
    // directory that lists it.
    for (ARCHIVE_DIR_ENTRY* d = directory; d != reader->RootDirectory && used < limit;
         d = DirectoryAt(reader, d->ParentOffset)) {
        addName(FileAt(reader, d->FileEntryOffset));
    }
    // The key builder counts a zero length up to a terminator: an empty text
    // (a damaged name under an empty key text) must end here, not in stale bytes.
    buffer[used] = 0;
    return used;
}

// Applies each file's own key to its stored bytes in the image. The one buffer serves the whole
// recursion, since each text is turned into a key before the next is built. It needs a checked
// tree and an image held in memory.
int Archive_UnscrambleTree(ARCHIVE_READER* reader, ARCHIVE_DIR_ENTRY* directory, char* buffer)
{
    if (!reader->HeldInMemory || reader->NoKey) return -1;
    for (uint64_t i = 0; i < directory->FileCount; i++) {
        ARCHIVE_FILE_ENTRY* entry = EntryOf(reader, directory, i);
        if (IsDirectoryEntry(entry)) {
            Archive_UnscrambleTree(reader, DirectoryAt(reader, entry->DataOffset), buffer);
            continue;
        }
        if (entry->Size == 0) continue;
        size_t length = Archive_BuildEntryKeyText(reader, directory, entry, buffer);
        unsigned char key[ARCHIVE_KEY_SIZE];
        Archive_MakeKey(buffer, length, key);
        // The key position starts at the file's unpacked size, not at 0. ArchiveFile_Open,
        // ArchiveFile_Read and ArchiveFile_IsIdle use the same start, so a change here has to be
        // made in all of them.
        Archive_ApplyKey(reader->Image + EntryFileOffset(reader, entry),
                         static_cast<int64_t>(Archive_GetStoredSize(reader, entry)), static_cast<int64_t>(entry->Size),
                         key);
    }
    return 0;
}

uint64_t Archive_GetStoredSize(const ARCHIVE_READER* reader, const ARCHIVE_FILE_ENTRY* entry)
{
    uint64_t lzLength = LzLength(entry);
    if (entry->LZSize != ARCHIVE_ABSENT) {
        // The stated size is held against what the LZ data could expand to, which bounds the
        // buffer ArchiveFile_Open takes for it.
        if (lzLength < ARCHIVE_LZ_HEADER_SIZE || entry->Size / LZ_MAX_RATIO > lzLength) return ARCHIVE_ABSENT;
    }
    if (entry->HuffmanSize == ARCHIVE_ABSENT) return lzLength;
    uint64_t part = uint64_t(reader->Header.HuffmanPortion) * 2048;
    uint64_t coded = IsHeadTail(reader, entry) ? part : lzLength;
    // The same test for Huffman: with a portion of 10, head and tail are 20,480 bytes and need at
    // least 2,560 coded ones.
    if (entry->HuffmanSize == 0 || coded / HUFFMAN_MAX_RATIO > entry->HuffmanSize) return ARCHIVE_ABSENT;
    if (!IsHeadTail(reader, entry)) return entry->HuffmanSize;
    uint64_t middle = lzLength - part;
    // Keeps the sum below ARCHIVE_ABSENT, so it can neither wrap nor be taken for the failure
    // value.
    if (entry->HuffmanSize > ARCHIVE_ABSENT - 1 - middle) return ARCHIVE_ABSENT;
    return entry->HuffmanSize + middle;
}

// ---- Archived-file stream ---------------------------------------------------

int ArchiveFile_Open(ARCHIVE_FILE_STREAM* stream, ARCHIVE_READER* reader, const char* path, int async)
{
    WaitLoad(reader);
    // The old content is overwritten and not released, so an open stream must be closed before its
    // record is used again.
    memset(stream, 0, sizeof(*stream));
    // The stream borrows the reader and keeps a pointer to an entry in its header block, so it
    // must be closed before the archive is.
    stream->Reader = reader;
    stream->Async = async;
    ARCHIVE_DIR_ENTRY* directory = nullptr;
    ARCHIVE_FILE_ENTRY* entry = Archive_FindFile(reader, path, &directory);
    if (entry == nullptr) {
        ReleaseStream(stream);
        return -1;
    }
    // Each stream on a streamed archive has its own file handle, so several can be read side by
    // side without moving each other's position.
    if (reader->SourceStream != nullptr) {
        stream->FileStream = reinterpret_cast<OS_FILE_STREAM*>(File_OsOpen(reader->ArchivePath, 0, 1, 0));
        if (stream->FileStream == nullptr) {
            ReleaseStream(stream);
            return -1;
        }
    }
    stream->Entry = entry;
    stream->NoKey = reader->NoKey;
    if (!stream->NoKey) {
        char text[2048];
        size_t length = Archive_BuildEntryKeyText(reader, directory, entry, text);
        Archive_MakeKey(text, length, stream->Key);
    }
    // A file stored without packing needs no buffer; ArchiveFile_Read takes it piece by piece from
    // the image or the file.
    if (entry->LZSize == ARCHIVE_ABSENT && entry->HuffmanSize == ARCHIVE_ABSENT) return 0;

    uint64_t storedSize = Archive_GetStoredSize(reader, entry);
    uint64_t offset = EntryFileOffset(reader, entry);
    stream->Unpacked = static_cast<unsigned char*>(Memory_Alloc(entry->Size ? entry->Size : 1, HV_HERE));
    if (stream->Unpacked == nullptr) {
        ReleaseStream(stream);
        return -1;
    }
    const unsigned char* stored = nullptr;
    // The image bytes are already readable here, so they are unpacked straight from it without a
    // work copy.
    if (reader->Image != nullptr && (reader->NoKey || !reader->KeepScrambled)) {
        stored = reader->Image + offset;
    } else {
        stream->Work = static_cast<unsigned char*>(Memory_Alloc(storedSize ? storedSize : 1, HV_HERE));
        if (stream->Work == nullptr) {
            ReleaseStream(stream);
            return -1;
        }
        if (reader->Image != nullptr) {
            memcpy(stream->Work, reader->Image + offset, storedSize);
            // Done on the copy, so an image that is to stay scrambled is not changed.
            if (!stream->NoKey) Archive_ApplyKey(stream->Work, int64_t(storedSize), int64_t(entry->Size), stream->Key);
        } else {
            uintptr_t file = Handle(stream->FileStream);
            if (File_OsSeek(file, static_cast<int64_t>(offset), 0) < 0) {
                ReleaseStream(stream);
                return -1;
            }
            if (async) {
                // The stored bytes are unscrambled and unpacked once the read is idle.
                File_OsRead(stream->Work, 1, storedSize, file);
                // State 1 tells ArchiveFile_IsIdle that a whole packed file is arriving in Work.
                // Damage is then found only after this call has returned success.
                stream->Pending = 1;
                return 0;
            }
            const unsigned char* key = stream->NoKey ? nullptr : stream->Key;
            if (Archive_ReadKeyed(stream->Work, storedSize, stream->FileStream, key, int64_t(entry->Size)) !=
                storedSize) {
                ReleaseStream(stream);
                return -1;
            }
        }
        stored = stream->Work;
    }
    bool ok = UnpackStored(reader, entry, stored, stream->Unpacked);
    // Once unpacked, the stored bytes are not needed again: later reads come from Unpacked.
    Memory_Free(stream->Work);
    stream->Work = nullptr;
    if (!ok) {
        ReleaseStream(stream);
        return -1;
    }
    return 0;
}

// Bytes delivered; a call asks for less than 2 GiB (a larger ask is cut to
// what the result can carry).
int ArchiveFile_Read(ARCHIVE_FILE_STREAM* stream, void* buffer, uint64_t count)
{
    // A pending operation may still be filling an earlier buffer, or may turn out to be damaged,
    // so it is finished before any state is looked at.
    CompletePending(stream);
    if (stream->Entry == nullptr || stream->EndFlag) return 0;
    if (stream->Damaged) {
        stream->EndFlag = 1;
        return 0;
    }
    uint64_t size = stream->Entry->Size;
    // The end is flagged only by a read that starts there. Reading all 100 bytes of a 100-byte
    // file returns 100 with the flag clear; the next read returns 0 and sets it. Reads then return
    // 0 until a seek clears it.
    if (stream->Position >= size) {
        stream->EndFlag = 1;
        return 0;
    }
    uint64_t n = count < size - stream->Position ? count : size - stream->Position;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    ARCHIVE_READER* reader = stream->Reader;
    uint64_t offset = EntryFileOffset(reader, stream->Entry) + stream->Position;
    if (stream->Unpacked != nullptr) {
        memcpy(buffer, stream->Unpacked + stream->Position, n);
    } else if (reader->Image != nullptr) {
        memcpy(buffer, reader->Image + offset, n);
        // The image still holds scrambled bytes, so the key is applied to the caller's copy, at
        // the unpacked size plus the position in the file.
        if (reader->KeepScrambled && !stream->NoKey) {
            Archive_ApplyKey(buffer, int64_t(n), int64_t(size + stream->Position), stream->Key);
        }
    } else {
        uintptr_t file = Handle(stream->FileStream);
        // Reads that follow one another find the handle in place already, so the seek is done only
        // when the position differs.
        if (uint64_t(File_OsTell(file)) != offset) File_OsSeek(file, static_cast<int64_t>(offset), 0);
        const unsigned char* key = stream->NoKey ? nullptr : stream->Key;
        if (stream->Async) {
            n = File_OsRead(buffer, 1, n, file);
            // Keeps what ArchiveFile_IsIdle needs to unscramble the bytes later. The caller's
            // buffer must stay valid, and its content is not ready, until the stream is idle.
            stream->PendingOffset = offset;
            stream->PendingBuffer = buffer;
            stream->PendingCount = n;
            stream->Pending = 2;
        } else {
            n = Archive_ReadKeyed(buffer, n, stream->FileStream, key, int64_t(size + stream->Position));
        }
    }
    stream->EndFlag = 0;
    // Moves on at once even in async mode, which is why the pending read has its own offset.
    stream->Position += n;
    return static_cast<int>(n);
}

int ArchiveFile_Seek(ARCHIVE_FILE_STREAM* stream, int64_t offset, int origin)
{
    if (stream->Entry == nullptr) return -1;
    CompletePending(stream);
    int64_t size = static_cast<int64_t>(stream->Entry->Size);
    // An origin of 1 counts from the position and 2 from the end; any other value counts from the
    // start.
    int64_t base = origin == 1 ? int64_t(stream->Position) : origin == 2 ? size : 0;
    stream->Position = static_cast<uint64_t>(File_ClampSeekTarget(base, offset, size));
    stream->EndFlag = 0;
    return 0;
}

int64_t ArchiveFile_Tell(ARCHIVE_FILE_STREAM* stream)
{
    if (stream->Entry == nullptr) return -1;
    CompletePending(stream);
    return static_cast<int64_t>(stream->Position);
}

// Returns -1 at the end and also when no file is open, and 0 otherwise.
int ArchiveFile_Eof(ARCHIVE_FILE_STREAM* stream)
{
    if (stream->Entry == nullptr) return -1;
    CompletePending(stream);
    return stream->EndFlag ? -1 : 0;
}

// Besides reporting, the first call that finds the file idle finishes the work: state 1
// unscrambles and unpacks a whole entry, state 2 unscrambles a plain read in the caller's buffer.
int ArchiveFile_IsIdle(ARCHIVE_FILE_STREAM* stream)
{
    if (stream->Pending == 0) return 1;
    if (File_OsIsIdle(Handle(stream->FileStream)) == 0) return 0;
    const ARCHIVE_FILE_ENTRY* entry = stream->Entry;
    if (stream->Pending == 1) {
        uint64_t storedSize = Archive_GetStoredSize(stream->Reader, entry);
        if (!stream->NoKey) Archive_ApplyKey(stream->Work, int64_t(storedSize), int64_t(entry->Size), stream->Key);
        // A damaged entry delivers nothing rather than half-decoded data.
        if (!UnpackStored(stream->Reader, entry, stream->Work, stream->Unpacked)) stream->Damaged = 1;
        Memory_Free(stream->Work);
        stream->Work = nullptr;
    } else if (!stream->NoKey) {
        // Rebuilds the key position from the saved offset: a read that began at byte 200 of a
        // 1000-byte file is unscrambled from 1200, as a synchronous read would be.
        uint64_t within = stream->PendingOffset - EntryFileOffset(stream->Reader, entry);
        Archive_ApplyKey(stream->PendingBuffer, int64_t(stream->PendingCount), int64_t(entry->Size + within),
                         stream->Key);
    }
    // Cleared last, so the stages above run once per operation.
    stream->Pending = 0;
    return 1;
}

// The unpacked size, or 0 when no file is open. It does not wait for a pending read, because the
// size comes from the entry.
uint64_t ArchiveFile_GetSize(ARCHIVE_FILE_STREAM* stream)
{
    return stream->Entry ? stream->Entry->Size : 0;
}

int ArchiveFile_Close(ARCHIVE_FILE_STREAM* stream)
{
    // The read may still be writing to Work or to the caller's buffer, so it has to finish before
    // the memory and the handle are released.
    CompletePending(stream);
    ReleaseStream(stream);
    return 0;
}

} // namespace Harvo

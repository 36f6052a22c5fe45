// Carried shader archives: decoding an archive text (in place, once),
// unpacking its LZ streams, and the archives carried in blocks, whose size
// table is unpacked when they open and each run of entries when one of its
// shaders is first asked for. No state of its own: the back-ends own the
// records and take their locks around these calls.
// Calls: HvArchiveLZ, HvArchiveText.
#include "HvShaderArchiveText.h"
#include "HvArchiveCodec.h"
#include "HvMemory.h"

#include <cstddef>

namespace Harvo {

namespace {

uint32_t StreamSize(const unsigned char* stream)
{
    return stream[4] | stream[5] << 8 | stream[6] << 16 | static_cast<uint32_t>(stream[7]) << 24;
}

// The stream at *at, which must end by end, and *at moved past it; null when it does not.
const unsigned char* NextStream(const unsigned char** at, const unsigned char* end)
{
    const unsigned char* stream = *at;
    if (end - stream < static_cast<ptrdiff_t>(ARCHIVE_LZ_HEADER_SIZE)) return nullptr;
    uint32_t size = StreamSize(stream);
    if (size < ARCHIVE_LZ_HEADER_SIZE || static_cast<uint64_t>(end - stream) < size) return nullptr;
    *at = stream + size;
    return stream;
}

int TableSize(const unsigned char* table, int entry)
{
    return table[2 * entry] | table[2 * entry + 1] << 8;
}

int BlockFirst(const SHADER_BLOCK_ARCHIVE* a, int block)
{
    return block * a->BlockEntries;
}

int BlockEnd(const SHADER_BLOCK_ARCHIVE* a, int block)
{
    int end = BlockFirst(a, block) + a->BlockEntries;
    return end < a->EntryCount ? end : a->EntryCount;
}

// The table and the streams of every block, each checked against its entries' sizes.
int FindBlocks(SHADER_BLOCK_ARCHIVE* a)
{
    const unsigned char* at = a->Text->Text;
    const unsigned char* end = at + a->Text->DecodedSize;
    const unsigned char* table = NextStream(&at, end);
    if (table == nullptr) return -1;
    uint32_t tableSize = 0;
    a->Sizes = ShaderArchiveText_UnpackStream(table, StreamSize(table), 0, &tableSize);
    if (a->Sizes == nullptr || tableSize != static_cast<uint32_t>(a->EntryCount) * 2) return -1;
    a->BlockCount = (a->EntryCount + a->BlockEntries - 1) / a->BlockEntries;
    a->Blocks = static_cast<SHADER_BLOCK*>(Memory_AllocZero(sizeof(SHADER_BLOCK) * a->BlockCount, HV_HERE));
    if (a->Blocks == nullptr) return -1;
    for (int b = 0; b < a->BlockCount; b++) {
        uint32_t bytes = 0;
        for (int i = BlockFirst(a, b); i < BlockEnd(a, b); i++) bytes += static_cast<uint32_t>(TableSize(a->Sizes, i));
        a->Blocks[b].Stream = NextStream(&at, end);
        if (a->Blocks[b].Stream == nullptr || Archive_DecodeLZ(a->Blocks[b].Stream, nullptr) != bytes) return -1;
    }
    return at == end ? 0 : -1;
}

int UnpackBlock(SHADER_BLOCK_ARCHIVE* a, int block)
{
    SHADER_BLOCK& b = a->Blocks[block];
    uint32_t size = 0;
    b.Code = ShaderArchiveText_UnpackStream(b.Stream, StreamSize(b.Stream), 0, &size);
    if (b.Code == nullptr) return -1;
    a->UnpackedBytes += size;
    return 0;
}

} // namespace

uint32_t ShaderArchiveText_PackedSize(const SHADER_ARCHIVE_TEXT* text)
{
    if (text == nullptr || text->Text == nullptr || text->TextLength < 6) return 0;
    // Six characters hold the count; three bytes take four characters, a
    // last group of one or two bytes two or three.
    uint64_t count = Archive_DecodeBase64(text->Text, nullptr);
    uint64_t needed = 6 + count / 3 * 4 + (count % 3 != 0 ? count % 3 + 1 : 0);
    return needed > text->TextLength ? 0 : static_cast<uint32_t>(count);
}

int ShaderArchiveText_Decode(SHADER_ARCHIVE_TEXT* text)
{
    if (text->Decoded) return 0;
    uint32_t count = ShaderArchiveText_PackedSize(text);
    if (count == 0) return -1;
    Archive_DecodeBase64(text->Text, text->Text);
    text->DecodedSize = count;
    text->Decoded = 1;
    return 0;
}

unsigned char* ShaderArchiveText_UnpackStream(const unsigned char* stream, uint32_t streamSize, int zeroed,
                                              uint32_t* size)
{
    if (streamSize < ARCHIVE_LZ_HEADER_SIZE) return nullptr;
    uint32_t unpacked = Archive_DecodeLZ(stream, nullptr);
    if (unpacked == ARCHIVE_LZ_DAMAGED || unpacked == 0) return nullptr;
    unsigned char* buffer =
        static_cast<unsigned char*>(zeroed ? Memory_AllocZero(unpacked, HV_HERE) : Memory_Alloc(unpacked, HV_HERE));
    if (buffer == nullptr) return nullptr;
    if (Archive_DecodeLZBounded(stream, streamSize, buffer, unpacked) != unpacked) {
        Memory_Free(buffer);
        return nullptr;
    }
    *size = unpacked;
    return buffer;
}

unsigned char* ShaderArchiveText_Unpack(SHADER_ARCHIVE_TEXT* text, int zeroed, uint32_t* size)
{
    if (ShaderArchiveText_Decode(text) < 0) return nullptr;
    return ShaderArchiveText_UnpackStream(text->Text, text->DecodedSize, zeroed, size);
}

int ShaderArchiveText_OpenBlocks(SHADER_BLOCK_ARCHIVE* a)
{
    if (a->Sizes != nullptr) return 0;
    if (a->EntryCount <= 0 || a->BlockEntries <= 0 || ShaderArchiveText_Decode(a->Text) < 0 || FindBlocks(a) < 0) {
        ShaderArchiveText_CloseBlocks(a);
        return -1;
    }
    return 0;
}

int ShaderArchiveText_EntrySize(const SHADER_BLOCK_ARCHIVE* a, int entry)
{
    if (a->Sizes == nullptr || entry < 0 || entry >= a->EntryCount) return 0;
    return TableSize(a->Sizes, entry);
}

const unsigned char* ShaderArchiveText_EntryCode(SHADER_BLOCK_ARCHIVE* a, int entry)
{
    if (ShaderArchiveText_EntrySize(a, entry) == 0) return nullptr;
    int block = entry / a->BlockEntries;
    if (a->Blocks[block].Code == nullptr && UnpackBlock(a, block) < 0) return nullptr;
    size_t offset = 0;
    for (int i = BlockFirst(a, block); i < entry; i++) offset += static_cast<size_t>(TableSize(a->Sizes, i));
    return a->Blocks[block].Code + offset;
}

void ShaderArchiveText_CloseBlocks(SHADER_BLOCK_ARCHIVE* a)
{
    for (int b = 0; a->Blocks != nullptr && b < a->BlockCount; b++) {
        if (a->Blocks[b].Code != nullptr) Memory_Free(a->Blocks[b].Code);
    }
    if (a->Blocks != nullptr) Memory_Free(a->Blocks);
    if (a->Sizes != nullptr) Memory_Free(a->Sizes);
    a->Sizes = nullptr;
    a->Blocks = nullptr;
    a->BlockCount = 0;
    a->UnpackedBytes = 0;
}

} // namespace Harvo

// The built-in shader blocks as the library carries them: base-64 text over
// the library's LZ packing, generated at build time by HvShaderPack, and the
// archives carried in blocks, whose runs of entries are unpacked one at a time
// when one of their shaders is first asked for. Shared by the Direct3D 11 and
// Direct3D 9 back-ends (HvShaderArchiveText.cpp); calls the archive codecs and
// the allocator.
#pragma once

#include <cstdint>

namespace Harvo {

// One embedded archive text. Direct3D 11 and the archives carried in blocks
// decode it in place the first time it is needed (the decoded bytes are the LZ
// streams); Direct3D 9's whole blocks leave the text as it is and decode into
// a copy of their own.
struct SHADER_ARCHIVE_TEXT {
    unsigned char* Text;
    uint32_t TextLength;
    int Decoded;
    uint32_t DecodedSize;
};

// One run of entries of an archive carried in blocks.
struct SHADER_BLOCK {
    const unsigned char* Stream;  // its LZ stream in the decoded text
    unsigned char* Code;          // its entries' code back to back once unpacked, else null
};

// An archive packed by HvShaderPack --blocks: the size table (one 16-bit
// size per entry) as an LZ stream, then each run of BlockEntries entries as an
// LZ stream of its own. Text, EntryCount and BlockEntries are set by the
// owner; the rest by ShaderArchiveText_OpenBlocks.
struct SHADER_BLOCK_ARCHIVE {
    SHADER_ARCHIVE_TEXT* Text;
    int EntryCount;
    int BlockEntries;
    unsigned char* Sizes;    // the unpacked size table, null while closed
    SHADER_BLOCK* Blocks;    // BlockCount of them
    int BlockCount;
    uint32_t UnpackedBytes;  // code of the blocks held
};

// The bytes the base-64 text decodes to, or 0 when the text is too short to hold them.
uint32_t ShaderArchiveText_PackedSize(const SHADER_ARCHIVE_TEXT* text);
// Decodes the text in place the first time; 0, or -1 when it is damaged.
int ShaderArchiveText_Decode(SHADER_ARCHIVE_TEXT* text);
// The unpacked bytes of one LZ stream of streamSize bytes in a new library
// block (zeroed first when asked), or null when it is damaged or memory ran out.
unsigned char* ShaderArchiveText_UnpackStream(const unsigned char* stream, uint32_t streamSize, int zeroed,
                                              uint32_t* size);
// The unpacked bytes of a whole text (decoded in place once) in a new library block, or null.
unsigned char* ShaderArchiveText_Unpack(SHADER_ARCHIVE_TEXT* text, int zeroed, uint32_t* size);

// Unpacks the size table and finds every block's stream, each of which must
// unpack to its entries' sizes, no block unpacked yet; 0, or -1 (nothing held)
// when the text is damaged or does not hold EntryCount entries in runs of
// BlockEntries, or memory ran out. An open archive stays as it is.
int ShaderArchiveText_OpenBlocks(SHADER_BLOCK_ARCHIVE* a);
// The entry's code size from the table: 0 for an empty entry, an entry out of
// range or a closed archive.
int ShaderArchiveText_EntrySize(const SHADER_BLOCK_ARCHIVE* a, int entry);
// The entry's code, its block unpacked now or before; null for an empty
// entry, an entry out of range, a closed archive, a damaged block or no memory.
const unsigned char* ShaderArchiveText_EntryCode(SHADER_BLOCK_ARCHIVE* a, int entry);
// Frees the table and every unpacked block.
void ShaderArchiveText_CloseBlocks(SHADER_BLOCK_ARCHIVE* a);

} // namespace Harvo

// Font data file images ("FNTF"): checks every count and offset of an image
// against what it indexes, points a font handle record into a copy of it,
// finds a character's glyph entry and unpacks a glyph's image. No state.
// Calls: HvArchiveLZ, HvByteOrder.h.
#include "HvFontDataFile.h"

#include "HvArchive_.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

// In version 0 everything from offset 300 on lies 44 bytes earlier than in version 1.
// FontData_ReadImage opens this gap, moving byte 300 to 344, so that one set of offsets serves
// both.
const uint32_t VERSION0_GAP = 44;
const uint32_t VERSION0_MOVED_FROM = 300;

} // namespace

uint32_t FontData_ReadU32(const uint8_t* p) { return Bytes_ReadLE32(p); }

FONT_DATA_GLYPH FontData_ReadGlyph(const uint8_t* p)
{
    FONT_DATA_GLYPH g;
    g.Code = FontData_ReadU32(p);
    g.Packed = p[4];
    g.OffsetX = static_cast<int16_t>(Bytes_ReadLE16(p + 6));
    g.OffsetY = static_cast<int16_t>(Bytes_ReadLE16(p + 8));
    g.Advance = static_cast<int16_t>(Bytes_ReadLE16(p + 10));
    g.Width = Bytes_ReadLE16(p + 12);
    g.Height = Bytes_ReadLE16(p + 14);
    g.ImageOffset = FontData_ReadU32(p + 16);
    g.Pitch = FontData_ReadU32(p + 20);
    return g;
}

// Rounds up to whole bytes: a width of 13 takes 2 bytes at 1 bit, 7 at 4 bits and 13 at 8 bits a
// pixel.
uint32_t FontData_BytesPerLine(int imageType, int width)
{
    if (imageType == 0) return static_cast<uint32_t>((width + 7) / 8);
    if (imageType == 4) return static_cast<uint32_t>((width + 1) / 2);
    return static_cast<uint32_t>(width);
}

namespace {

// A glyph whose image lies inside the file and, packed, unpacks to exactly its lines within the work area.
bool GlyphIsSound(const FONT_DATA_GLYPH& g, int imageType, const uint8_t* images, uint64_t imageSize, uint32_t workSize)
{
    // The offset of an empty glyph is not checked and may point anywhere, so callers must not
    // follow it.
    if (g.Width == 0 || g.Height == 0) return true;
    // Turning away offsets beyond the images here keeps the subtraction below from wrapping.
    if (g.Pitch < FontData_BytesPerLine(imageType, g.Width) || g.ImageOffset > imageSize) return false;
    uint64_t bytes = static_cast<uint64_t>(g.Pitch) * static_cast<uint64_t>(g.Height);
    uint64_t available = imageSize - g.ImageOffset;
    if (!g.Packed) return bytes <= available;
    // Only packed images use the work area; raw ones are read in place. The stream header must lie
    // inside the file before its two sizes, unpacked and packed, are read.
    if (bytes > workSize || available < ARCHIVE_LZ_HEADER_SIZE) return false;
    const uint8_t* stream = images + g.ImageOffset;
    return FontData_ReadU32(stream) == bytes && FontData_ReadU32(stream + 4) <= available;
}

int KindToType(int kind, int edgeSize, int* imageType, int* fontType)
{
    bool edge = edgeSize > 0;
    switch (kind) {
    case 0:
        *imageType = 0;
        *fontType = edge ? HV_FONTTYPE_EDGE : HV_FONTTYPE_NORMAL;
        return 0;
    case 1:
        *imageType = 4;
        *fontType = edge ? HV_FONTTYPE_ANTIALIASING_EDGE_4X4 : HV_FONTTYPE_ANTIALIASING_4X4;
        return 0;
    case 2:
        *imageType = 8;
        *fontType = edge ? HV_FONTTYPE_ANTIALIASING_EDGE_8X8 : HV_FONTTYPE_ANTIALIASING_8X8;
        return 0;
    default: return -1;
    }
}

} // namespace

int FontData_ReadImage(FONT_HANDLE_RECORD* font, const uint8_t* file, uint32_t size, int edgeSize)
{
    if (size < FONT_DATA_HEAD_SIZE + ARCHIVE_LZ_HEADER_SIZE || memcmp(file, "FNTF", 4) != 0) return -1;
    uint16_t version = Bytes_ReadLE16(file + 4);
    if (version > 1) return -1;
    uint32_t imageOffset = FontData_ReadU32(file + 8), workSize = FontData_ReadU32(file + 12);
    uint32_t glyphCount = FontData_ReadU32(file + 16), extraCount = FontData_ReadU32(file + 20);
    if (imageOffset < FONT_DATA_HEAD_SIZE || imageOffset > size || extraCount > glyphCount) return -1;
    // Without a destination the decoder only reports the unpacked size, which is needed for the
    // allocation.
    uint32_t unpacked = Archive_DecodeLZ(file + FONT_DATA_HEAD_SIZE, nullptr);
    if (unpacked == ARCHIVE_LZ_DAMAGED) return -1;
    uint32_t gap = version == 0 ? VERSION0_GAP : 0;
    uint64_t glyphsAt = FONT_DATA_GLYPHS_OFFSET - gap;
    // Worked out in 64 bits, so a huge glyph count cannot wrap to a small number and pass the
    // test.
    uint64_t needed = glyphsAt + static_cast<uint64_t>(glyphCount) * FONT_DATA_GLYPH_ENTRY_SIZE;
    if (FONT_DATA_HEAD_SIZE + static_cast<uint64_t>(unpacked) < needed || unpacked > 0x10000000u ||
        workSize > 0x10000000u) {
        return -1;
    }
    uint64_t headerBytes = FONT_DATA_HEAD_SIZE + static_cast<uint64_t>(unpacked) + gap;
    // The pointer tables behind the header part start on a pointer boundary, whatever the sizes before them.
    uint64_t tableAt = (size + headerBytes + alignof(const uint8_t*) - 1) / alignof(const uint8_t*) *
                       alignof(const uint8_t*);
    // The one block holds, in order, the file copy, the unpacked header part, 65536 code pointers,
    // the extra pointers and the work area. With 1001 bytes in front and 8-byte pointers, the
    // tables start at 1008.
    uint64_t total = tableAt + (65536ull + extraCount) * sizeof(void*) + workSize;
    uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(total), HV_HERE));
    if (block == nullptr) return -1;
    font->IsFontDataFile = 1;
    // The record owns the block from here on: the failures below return without freeing it and
    // leave that to Font_CreateFromDataImage. As the block is zeroed, codes without a glyph stay
    // null in the table.
    font->FontDataBlock = block;
    font->FontDataSize = static_cast<int>(size);
    memcpy(block, file, size);
    uint8_t* header = block + size;
    memcpy(header, file, FONT_DATA_HEAD_SIZE);
    if (Archive_DecodeLZBounded(file + FONT_DATA_HEAD_SIZE, size - FONT_DATA_HEAD_SIZE, header + FONT_DATA_HEAD_SIZE,
                                unpacked) != static_cast<int64_t>(unpacked)) {
        return -1;
    }
    if (version == 0) {
        // Source and destination overlap, hence memmove. If the head and the unpacked part come to
        // 1000 bytes, 700 of them move up by 44; headerBytes already includes the gap.
        memmove(header + VERSION0_MOVED_FROM + gap, header + VERSION0_MOVED_FROM,
                static_cast<size_t>(FONT_DATA_HEAD_SIZE + unpacked - VERSION0_MOVED_FROM));
        memset(header + VERSION0_MOVED_FROM, 0, gap);
    }
    FONT_SETTINGS_BLOCK settings;
    // Copied out because the header part sits right behind the file copy and can start at any
    // address.
    memcpy(&settings, header + FONT_DATA_SETTINGS_OFFSET, sizeof(settings));
    if (version == 0) settings.KerningPairCount = 0;
    uint64_t kerningEnd = FONT_DATA_GLYPHS_OFFSET + static_cast<uint64_t>(glyphCount) * FONT_DATA_GLYPH_ENTRY_SIZE +
        static_cast<uint64_t>(settings.KerningPairCount) * FONT_DATA_KERNING_ENTRY_SIZE;
    if (kerningEnd > headerBytes) return -1;
    font->FontDataHeader = header;
    font->FontDataGlyphs = header + FONT_DATA_GLYPHS_OFFSET;
    font->FontDataImages = block + imageOffset;
    font->FontDataImageSize = static_cast<int>(size - imageOffset);
    font->FontDataCodeTable = reinterpret_cast<const uint8_t**>(block + tableAt);
    font->FontDataExtraGlyphs = font->FontDataCodeTable + 65536;
    font->FontDataWork = reinterpret_cast<uint8_t*>(font->FontDataExtraGlyphs + extraCount);
    font->FontDataWorkSize = workSize;
    font->KerningPairs = settings.KerningPairCount != 0
        ? reinterpret_cast<FONT_KERNING_PAIR*>(font->FontDataGlyphs + glyphCount * FONT_DATA_GLYPH_ENTRY_SIZE)
        : nullptr;
    if (KindToType(header[FONT_DATA_IMAGE_KIND_OFFSET], edgeSize, &font->FontDataImageType, &font->FontType) < 0) {
        return -1;
    }
    uint32_t extraFound = 0;
    for (uint32_t i = 0; i < glyphCount; i++) {
        const uint8_t* entry = font->FontDataGlyphs + i * FONT_DATA_GLYPH_ENTRY_SIZE;
        FONT_DATA_GLYPH g = FontData_ReadGlyph(entry);
        if (!GlyphIsSound(g, font->FontDataImageType, font->FontDataImages, size - imageOffset, workSize)) return -1;
        // Codes below 0x10000 are indexed directly, and a repeated one ends up with its last
        // entry.
        if (g.Code < 0x10000) {
            font->FontDataCodeTable[g.Code] = entry;
            continue;
        }
        // More high codes than the head announced would run past their table into the work area.
        if (extraFound == extraCount) return -1;
        font->FontDataExtraGlyphs[extraFound++] = entry;
    }
    font->FontDataExtraCount = static_cast<int>(extraFound);
    // Set last, so the record takes its settings only from an image that passed the checks above.
    font->Settings = settings;
    return 0;
}

// With a selector nothing is found. Codes below 0x10000 cost one table read, null when absent;
// higher ones are searched in file order and the first match wins.
const uint8_t* Font_FindDataGlyph(const FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector)
{
    if (selector != 0) return nullptr;
    if (code < 0x10000) return font->FontDataCodeTable[code];
    for (int i = 0; i < font->FontDataExtraCount; i++) {
        if (FontData_ReadU32(font->FontDataExtraGlyphs[i]) == code) return font->FontDataExtraGlyphs[i];
    }
    return nullptr;
}

// Expects a non-empty glyph that passed GlyphIsSound. A raw image is returned in place; a packed
// one is unpacked into the work area and lasts only until the next packed glyph. Null means the
// stream did not give exactly pitch times height bytes.
const uint8_t* FontData_GlyphImage(FONT_HANDLE_RECORD* font, const FONT_DATA_GLYPH& g)
{
    const uint8_t* image = font->FontDataImages + g.ImageOffset;
    if (!g.Packed) return image;
    uint64_t available = static_cast<uint64_t>(font->FontDataImageSize) - g.ImageOffset;
    uint64_t bytes = static_cast<uint64_t>(g.Pitch) * static_cast<uint64_t>(g.Height);
    if (Archive_DecodeLZBounded(image, available, font->FontDataWork, font->FontDataWorkSize) !=
        static_cast<int64_t>(bytes)) {
        return nullptr;
    }
    return font->FontDataWork;
}

} // namespace Harvo

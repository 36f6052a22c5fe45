// Software images: creating, viewing and freeing MEMIMG images, the software
// draw state with its colour-format descriptors and lookup tables, and the
// transfers that fill images from base images (palette, premultiplied copy and
// skip table included), copy between them and fill rectangles. Owns
// MemImgDrawState and the tables.
// Calls: HvBaseImage, HvBaseImageConvert, HvBaseImageLoad, HvBaseImagePixel.
#include "HvMemImg.h"
#include "HvMemory.h"
#include "Public/HarvoMath.h"

#include <cstring>

namespace Harvo {

namespace {

// Indexed by colour type, in bytes per pixel. It holds only for images with neither palette nor
// alpha; PixelBytesFor settles those cases before it looks here.
const int PixelByteTable[4] = {2, 4, 1, 2};
// Room for two palettes of 256 entries at up to 4 bytes each. The first 1024 bytes are the working
// palette and the second 1024 are PaletteCopy.
const int PALETTE_BLOCK_BYTES = 2048;
// A run is stored as length minus one in the low six bits of a byte, so 64 is the longest that
// fits. A larger value would spill into the class bits above.
const int SKIP_RUN_MAX = 64;

// The ten descriptors: [type 0 or 1][alpha][palette], then the two single-channel types.
struct MEMIMG_FORMATS {
    COLOR_FORMAT_DESC Color[2][2][2];
    COLOR_FORMAT_DESC Mono[2];
};

// Single-channel formats report the same width and mask for red, green, blue and alpha, so each
// channel covers the whole pixel.
void DescribeMono(COLOR_FORMAT_DESC* f, int bytes, uint32_t mask)
{
    memset(f, 0, sizeof(*f));
    f->PixelByte = static_cast<uint8_t>(bytes);
    f->ColorBitDepth = static_cast<uint8_t>(bytes * 8);
    f->RedWidth = f->GreenWidth = f->BlueWidth = f->AlphaWidth = static_cast<uint8_t>(bytes * 8);
    f->RedMask = f->GreenMask = f->BlueMask = f->AlphaMask = mask;
}

MEMIMG_FORMATS BuildFormats()
{
    MEMIMG_FORMATS formats;
    // Each row lists red, green, blue and alpha masks. The 16-bit type keeps its colour in the low
    // word and puts alpha in bits 16 to 23, which is why its alpha variant needs 32 bits per pixel
    // in the table below.
    const uint32_t masks[2][4] = {{0xF800, 0x07E0, 0x001F, 0xFF0000}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
    const int bits[2][2] = {{16, 32}, {32, 32}};
    for (int type = 0; type < 2; type++) {
        for (int alpha = 0; alpha < 2; alpha++) {
            for (int palette = 0; palette < 2; palette++) {
                const uint32_t* m = masks[type];
                // A palette sets the depth to 8 bits whatever the type, while the masks passed are
                // still those of the type. Without alpha the alpha mask is 0.
                BaseImage_DescribeFromMasks(&formats.Color[type][alpha][palette], palette ? 8 : bits[type][alpha],
                                            m[0], m[1], m[2], alpha ? m[3] : 0, 0, 0, 0);
            }
        }
    }
    DescribeMono(&formats.Mono[0], 1, 0xFF);
    DescribeMono(&formats.Mono[1], 2, 0xFFFF);
    return formats;
}

// The palette test must come first, because an indexed image takes one byte per pixel for any
// colour type. The caller has to check that colorType is 0 to 3 before calling, since it indexes
// the table directly.
int PixelBytesFor(int colorType, int palette, int alpha)
{
    if (palette) return 1;
    if (colorType == MEMIMG_COLOR_R5G6B5 && alpha) return 4;
    return PixelByteTable[colorType];
}

// Frees the blocks a base owns (not a user pixel block) and clears their pointers.
void FreeBaseBlocks(MEMIMG_SHARED* base)
{
    // A pixel block handed in by the caller stays the caller's, so only a block allocated here is
    // released.
    if (!base->UserPixels) Memory_Free(base->PixelBlock);
    Memory_Free(base->PremulBlock);
    Memory_Free(base->SkipTable);
    Memory_Free(base->Palette);
    // PaletteCopy points into the middle of the Palette block, so it is cleared with the rest but
    // never freed on its own.
    base->PixelBlock = base->PremulBlock = base->SkipTable = base->Palette = base->PaletteCopy = nullptr;
    base->UserPixels = 0;
}

// The palette, pixel, premultiplied and skip-table blocks of a new image; 0 or -1.
int AllocBaseBlocks(MEMIMG_SHARED* base, size_t blockBytes, int extraBuffers, void* userPixels)
{
    // On failure, blocks already obtained stay recorded in the base. The caller must then run
    // FreeBaseBlocks, as MemImg_Create does.
    if (base->UsePalette) {
        base->Palette = static_cast<uint8_t*>(Memory_AllocZero(PALETTE_BLOCK_BYTES, HV_HERE));
        if (base->Palette == nullptr) return -1;
        base->PaletteCopy = base->Palette + PALETTE_BLOCK_BYTES / 2;
    }
    if (userPixels != nullptr) {
        base->PixelBlock = static_cast<uint8_t*>(userPixels);
        base->UserPixels = 1;
    } else {
        base->PixelBlock = static_cast<uint8_t*>(Memory_Alloc(blockBytes, HV_HERE));
        if (base->PixelBlock == nullptr) return -1;
    }
    if (base->UseAlpha && extraBuffers) {
        base->PremulBlock = static_cast<uint8_t*>(Memory_Alloc(blockBytes, HV_HERE));
        if (base->PremulBlock == nullptr) return -1;
    }
    if (base->ColorType != MEMIMG_COLOR_MONO8 && extraBuffers) {
        // The worst case is a new run at every pixel plus one end byte, or Width + 1 bytes per
        // row, so Width + 5 always suffices. A row of 3 pixels needs at most 4 of its 8 bytes.
        size_t skipBytes = (static_cast<size_t>(base->Width) + 5) * static_cast<size_t>(base->Height);
        base->SkipTable = static_cast<uint8_t*>(Memory_Alloc(skipBytes, HV_HERE));
        if (base->SkipTable == nullptr) return -1;
    }
    return 0;
}

// The step is the base's pitch, not the view's width, so a sub-image walks the rows of the block
// it shares. The product is widened to pointer size before multiplying to keep tall images from
// overflowing an int.
uint8_t* RowOf(const MEMIMG* image, int y)
{
    return image->Pixels + static_cast<intptr_t>(y) * image->Base->Pitch;
}

// Fills count bytes (whole pixels of the given size) with the pixel value: a
// memset when its bytes are all equal, else 16-byte stores of the pattern.
void FillBytes(uint8_t* p, size_t count, int bytes, uint32_t value)
{
    typedef uint64_t PATTERN __attribute__((vector_size(16)));
    // Multiplying repeats the pixel across 64 bits: a 2-byte value 0x1234 becomes
    // 0x1234123412341234. Bits of value above the pixel size are dropped first.
    uint64_t word = bytes == 4 ? (value & 0xFFFFFFFFull) * 0x0000000100000001ull
                    : bytes == 2 ? (value & 0xFFFFull) * 0x0001000100010001ull
                                 : (value & 0xFFull) * 0x0101010101010101ull;
    if (word == (word & 0xFF) * 0x0101010101010101ull) {
        memset(p, int(word & 0xFF), count);
        return;
    }
    const PATTERN pattern = {word, word};
    uint8_t* end = p + count;
    for (; end - p >= 64; p += 64) {
        memcpy(p, &pattern, 16);
        memcpy(p + 16, &pattern, 16);
        memcpy(p + 32, &pattern, 16);
        memcpy(p + 48, &pattern, 16);
    }
    for (; end - p >= 16; p += 16) memcpy(p, &pattern, 16);
    // What is left starts on a whole pattern, so its bytes are the pattern's first ones.
    memcpy(p, &word, size_t(end - p) < 8 ? size_t(end - p) : 8);
    // Fewer than 16 bytes remain after the loops, so two copies finish the job. With 12 left, the
    // line above writes 8 and this one writes 4.
    if (end - p > 8) memcpy(p + 8, &word, size_t(end - p) - 8);
}

// Premultiplied pixels use the same pitch as the plain ones, so one offset addresses the same
// pixel in both blocks.
uint8_t* PremulRowOf(const MEMIMG* image, int y)
{
    return image->PremulPixels + static_cast<intptr_t>(y) * image->Base->Pitch;
}

// The base's palette from the colour image's 256 blue, green, red entries.
void CopyPalette(MEMIMG_SHARED* base, const COLOR_FORMAT_DESC& source)
{
    // The entry size follows the base's format, so the palette can be read in the same layout as
    // the pixels it stands for.
    int entryBytes = MemImg_PaletteEntryBytes(base);
    for (int i = 0; i < 256; i++) {
        uint32_t e = source.Palette[i];
        uint32_t b = e & 0xFF, g = (e >> 8) & 0xFF, r = (e >> 16) & 0xFF;
        if (entryBytes == 2) {
            // Low bits are cut, not rounded. Red 255, green 128, blue 0 gives 31, 32 and 0, which
            // packs to 0xFC00.
            uint16_t v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            memcpy(base->Palette + i * 2, &v, 2);
        } else {
            uint32_t v = r << 16 | g << 8 | b;
            memcpy(base->Palette + i * 4, &v, 4);
        }
    }
    memcpy(base->PaletteCopy, base->Palette, static_cast<size_t>(256 * entryBytes));
}

// Needs an image with alpha and a premultiplied block, because both rows are stepped at 4 bytes
// per pixel. The source pixels are left unchanged and alpha is carried over as it is.
void BuildPremultiplied(const MEMIMG* image)
{
    MEMIMG_SHARED* base = image->Base;
    for (int y = 0; y < image->Height; y++) {
        const uint8_t* s = RowOf(image, y);
        uint8_t* d = PremulRowOf(image, y);
        for (int x = 0; x < image->Width; x++, s += 4, d += 4) {
            uint32_t w;
            memcpy(&w, s, 4);
            uint32_t out;
            if (base->ColorType == MEMIMG_COLOR_R5G6B5) {
                uint32_t a = (w >> 16) & 0xFF;
                // Each channel is scaled in place, then masked again to drop the fraction bits
                // that slide into the channel below. Red 0xF800 at alpha 128 becomes 0x7C00 and is
                // masked to 0x7800. The largest product still fits in 32 bits.
                out = (((w & 0xF800) * a >> 8) & 0xF800) | (((w & 0x07E0) * a >> 8) & 0x07E0) |
                      (((w & 0x001F) * a >> 8) & 0x001F) | a << 16;
            } else {
                uint32_t a = w >> 24;
                // Each channel is moved down to 8 bits before scaling, so the products cannot run
                // into each other. The shift divides by 256: 200 at alpha 128 gives 100, and 255
                // at alpha 255 gives 254.
                out = (((w & 0xFF) * a) >> 8) | (((w >> 8 & 0xFF) * a) >> 8) << 8 |
                      (((w >> 16 & 0xFF) * a) >> 8) << 16 | a << 24;
            }
            memcpy(d, &out, 4);
        }
    }
}

// Sorts one pixel for the skip table. A palette image compares its index with the key and an alpha
// image looks only at its alpha byte, so the colour key matters just where there is no alpha.
// Translucent can come only from the alpha case.
int PixelClass(const MEMIMG_SHARED* base, const uint8_t* p)
{
    if (base->UsePalette) return p[0] == base->TransColor ? MEMIMG_SKIP_TRANSPARENT : MEMIMG_SKIP_OPAQUE;
    if (base->UseAlpha) {
        // Alpha sits in bits 16 to 23 of the 16-bit type and in bits 24 to 31 of the other, which
        // are bytes 2 and 3 in little-endian memory.
        uint8_t a = p[base->ColorType == MEMIMG_COLOR_R5G6B5 ? 2 : 3];
        return a == 0 ? MEMIMG_SKIP_TRANSPARENT : a == 255 ? MEMIMG_SKIP_OPAQUE : MEMIMG_SKIP_TRANSLUCENT;
    }
    // Cleared first because a 2-byte pixel fills only the low half. For 4-byte pixels all 32 bits
    // must equal the key, the unused top byte included.
    uint32_t v = 0;
    memcpy(&v, p, base->ColorType == MEMIMG_COLOR_R5G6B5 ? 2 : 4);
    return v == base->TransColor ? MEMIMG_SKIP_TRANSPARENT : MEMIMG_SKIP_OPAQUE;
}

// Writes one byte per run, with the class in the top two bits, and closes each row with an end
// marker. Runs never cross rows, so a reader can skip whole rows by looking for the marker. It
// must run after the pixels are in place, and again whenever they change.
void BuildSkipTable(const MEMIMG* image)
{
    const MEMIMG_SHARED* base = image->Base;
    int bytes = MemImg_PixelBytes(image);
    uint8_t* out = base->SkipTable;
    for (int y = 0; y < image->Height; y++) {
        const uint8_t* row = RowOf(image, y);
        int x = 0;
        while (x < image->Width) {
            int kind = PixelClass(base, row + x * bytes);
            int length = 1;
            // The width test comes before PixelClass so that no pixel past the row is read. A
            // stretch of 100 opaque pixels is cut into runs of 64 and 36, stored with low bits 63
            // and 35.
            while (x + length < image->Width && length < SKIP_RUN_MAX &&
                   PixelClass(base, row + (x + length) * bytes) == kind) {
                length++;
            }
            *out++ = static_cast<uint8_t>((length - 1) | kind << 6);
            x += length;
        }
        *out++ = MEMIMG_SKIP_ROW_END;
    }
}

} // namespace

MEMIMG_DRAW_STATE MemImgDrawState;
int32_t MemImgBlendDeltaTable[256][512];
int32_t MemImgBlendScaleTable[256][256];
uint8_t MemImgLevelTable[256];

// ---- Images ---------------------------------------------------------------

int MemImg_Create(MEMIMG* image, int width, int height, int pitch, uint32_t transColor, int colorType,
                  int paletteFlag, int alphaFlag, int extraBuffers, void* userPixels)
{
    // The mark and the Base pointer are both read before anything is set, so a record must be
    // zeroed before its first use. A live image is refused rather than overwritten, which would
    // lose its base.
    if (image->ValidMark == MEMIMG_VALID_MARK) return -1;
    if (colorType < 0 || colorType > 3 || width < 0 || height < 0 || pitch < -1) return -1;
    // Palette wins over alpha when both are asked for, and the single-channel types drop both. The
    // flags are then reduced to 0 or 1.
    if (paletteFlag) alphaFlag = 0;
    if (colorType == MEMIMG_COLOR_MONO8 || colorType == MEMIMG_COLOR_MONO16) paletteFlag = alphaFlag = 0;
    paletteFlag = paletteFlag ? 1 : 0;
    alphaFlag = alphaFlag ? 1 : 0;

    int bytes = PixelBytesFor(colorType, paletteFlag, alphaFlag);
    // Computed in 64 bits so that a large width or height reaches the limit check below instead of
    // wrapping.
    int64_t rowBytes = pitch == -1 ? static_cast<int64_t>(width) * bytes : pitch;
    int64_t v = 1;
    int k = 0;
    // Finds the smallest power of two that is not below the row size, with its exponent in k.
    while (v < rowBytes) {
        v *= 2;
        k++;
    }
    // An automatic pitch is rounded up to 16 bytes, while a given one is used as it is. 100 pixels
    // of 2 bytes take 200 bytes and get a pitch of 208.
    int64_t finalPitch = pitch == -1 ? (rowBytes + 15) / 16 * 16 : pitch;
    int64_t blockBytes = finalPitch * height;
    if (finalPitch > 0x7FFFFFFF || blockBytes > 0x7FFFFFFF) return -1;

    if (image->Base == nullptr) {
        image->Base = static_cast<MEMIMG_SHARED*>(Memory_AllocZero(sizeof(MEMIMG_SHARED), HV_HERE));
        if (image->Base == nullptr) return -1;
    }
    MEMIMG_SHARED* base = image->Base;
    base->RefCount = 1;
    base->Width = width;
    base->Height = height;
    base->UseTransColor = 1;
    base->TransColor = transColor;
    base->ColorType = colorType;
    base->UsePalette = paletteFlag;
    base->UseAlpha = alphaFlag;
    base->PremulValid = 0;
    base->SkipTableValid = 0;
    base->PaletteCount = 0;
    base->Pitch = static_cast<int>(finalPitch);
    // The shift is kept only when the pitch equals the power of two found above. A pitch of 256
    // from a 256-byte row gives 8; a pitch of 208 gives -1, meaning that rows must be reached by
    // multiplying.
    base->PitchShift = v == finalPitch ? k : -1;
    base->ColorFormat = MemImg_GetColorFormat(colorType, alphaFlag, paletteFlag);

    if (AllocBaseBlocks(base, static_cast<size_t>(blockBytes), extraBuffers, userPixels) < 0) {
        // Nothing of a failed creation stays behind: a record cleared again later would lose it.
        FreeBaseBlocks(base);
        Memory_Free(base);
        image->Base = nullptr;
        return -1;
    }
    // The mark is set only once every block exists, so a failed creation leaves an image that
    // MemImg_IsValid rejects.
    image->ValidMark = MEMIMG_VALID_MARK;
    image->Width = width;
    image->Height = height;
    image->Pixels = base->PixelBlock;
    image->PremulPixels = base->PremulBlock;
    return 0;
}

// The record is wiped without being released, so an image that still holds a base must go through
// MemImg_Free first. A colorType of -1 picks the default from the draw state.
int MemImg_CreateDefault(MEMIMG* image, int width, int height, int colorType)
{
    memset(image, 0, sizeof(*image));
    if (colorType == -1) colorType = MemImgDrawState.DefaultColorType;
    return MemImg_Create(image, width, height, -1, 0, colorType, 0, 0, 0, nullptr);
}

int MemImg_CreateDepthImage(MEMIMG* image, int width, int height)
{
    memset(image, 0, sizeof(*image));
    return MemImg_Create(image, width, height, -1, 0, MEMIMG_COLOR_MONO16, 0, 0, 0, nullptr);
}

// Views made by MemImg_MakeSubImage share the base, and the blocks go only when the last holder
// lets go. The parent may therefore be freed before its views. Clearing the mark makes a second
// call on the same record do nothing.
void MemImg_Free(MEMIMG* image)
{
    if (image->ValidMark != MEMIMG_VALID_MARK) return;
    MEMIMG_SHARED* base = image->Base;
    if (base != nullptr && --base->RefCount <= 0) {
        FreeBaseBlocks(base);
        Memory_Free(base);
    }
    image->Base = nullptr;
    image->ValidMark = 0;
}

int MemImg_IsValid(const MEMIMG* image)
{
    return image->ValidMark == MEMIMG_VALID_MARK && image->Base != nullptr ? 1 : 0;
}

// Makes a view that shares the source's pixels, so drawing into one shows in the other. The view
// holds a reference and needs its own MemImg_Free. The destination is overwritten without being
// released, and is left untouched when the source is invalid or the rectangle does not fit.
void MemImg_MakeSubImage(MEMIMG* destination, const MEMIMG* source, int x, int y, int width, int height)
{
    if (!MemImg_IsValid(source)) return;
    // Compared as what is left of the view, so a huge size cannot wrap the sum and pass.
    if (x < 0 || y < 0 || width < 0 || height < 0 || width > source->Width - x || height > source->Height - y) {
        return;
    }
    MEMIMG_SHARED* base = source->Base;
    // Offsets start from the source's own pixel pointer, so a view of a view lands in the right
    // place.
    intptr_t offset = static_cast<intptr_t>(x) * MemImg_PixelBytes(source) + static_cast<intptr_t>(y) * base->Pitch;
    destination->ValidMark = MEMIMG_VALID_MARK;
    destination->Width = width;
    destination->Height = height;
    destination->Pixels = source->Pixels + offset;
    destination->PremulPixels = base->PremulBlock != nullptr ? source->PremulPixels + offset : nullptr;
    destination->Base = base;
    base->RefCount++;
}

// The coordinates are relative to the view and are not checked, so the caller must keep them
// inside it. A palette image returns the index, not the colour. The bytes are copied out because a
// row need not be aligned for wider reads.
uint32_t MemImg_GetPixelRaw(const MEMIMG* image, int x, int y)
{
    int bytes = MemImg_PixelBytes(image);
    const uint8_t* p = RowOf(image, y) + static_cast<intptr_t>(x) * bytes;
    if (bytes == 1) return p[0];
    if (bytes == 2) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    if (bytes == 4) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    return 0;
}

// ---- Draw state and tables --------------------------------------------------

int MemImg_SetDrawArea(const RECT* area)
{
    MemImgDrawState.DrawArea = *area;
    return 0;
}

int MemImg_SetDrawBlendMode(int mode, int param)
{
    MemImgDrawState.BlendMode = mode;
    MemImgDrawState.BlendParam = param;
    return 0;
}

int MemImg_SetDrawBright(uint32_t color)
{
    MemImgDrawState.DrawBright = color;
    return 0;
}

int MemImg_SetDefaultColorType(int colorType)
{
    MemImgDrawState.DefaultColorType = colorType;
    return 0;
}

// Built once, on first use, under the language's guarded static initialisation,
// so that images made on loader threads at the same moment share one build.
const COLOR_FORMAT_DESC* MemImg_GetColorFormat(int colorType, int alphaFlag, int paletteFlag)
{
    // The returned descriptors live as long as the program, so bases can hold plain pointers to
    // them and never free them.
    static const MEMIMG_FORMATS formats = BuildFormats();
    if (colorType < 0 || colorType > 3) return nullptr;
    if (colorType >= MEMIMG_COLOR_MONO8) return &formats.Mono[colorType - MEMIMG_COLOR_MONO8];
    return &formats.Color[colorType][alphaFlag ? 1 : 0][paletteFlag ? 1 : 0];
}

int MemImg_InitTables()
{
    for (int p = 0; p < 256; p++) {
        // Differences run from -255 to 255 and are stored at d + 256, so a reader must add 256 to
        // its index. Division truncates towards zero: p = 128 and d = -100 gives -50.
        for (int d = -255; d <= 255; d++) MemImgBlendDeltaTable[p][d + 256] = (p * d) / 255;
        int sum = 0;
        for (int v = 0; v < 256; v++) {
            // The running sum equals p * v at this point, so the entry is p * v / 255 without a
            // multiplication. For p = 128 and v = 100 it is 12800 / 255 = 50.
            MemImgBlendScaleTable[p][v] = sum / 255;
            sum += p;
        }
    }
    return 0;
}

// Builds a clamped ramp around borderLevel that gets less steep as borderWidth grows. With level
// 128 and width 1, r is 2 and b is -16256, so entry 127 is 0, entry 128 is 128 and entry 129 is
// clamped from 256 to 255. A borderWidth of -1 would divide by zero.
void MemImg_BuildLevelTable(int borderLevel, int borderWidth)
{
    int r = borderWidth + 1;
    int q = 65536 / r;
    int b = 256 - ((q + 256) * borderLevel) / 256;
    for (int i = 0; i < 256; i++) {
        int v = (i * 256) / r + b;
        MemImgLevelTable[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// ---- Transfers -------------------------------------------------------------------

void MemImg_CopyFromBaseImage(const BASEIMAGE* color, const BASEIMAGE* alpha, MEMIMG* image, int sourceX,
                              int sourceY, int width, int height, int destX, int destY, int transparency)
{
    MEMIMG_SHARED* base = image->Base;
    RECT source = {sourceX, sourceY, sourceX + width, sourceY + height};
    POINT dest = {destX, destY};
    if (base->ColorType == MEMIMG_COLOR_MONO8 || base->ColorType == MEMIMG_COLOR_MONO16) {
        BaseImage_ConvertBlt(image->Pixels, base->Pitch, base->ColorFormat, color->GraphData, color->Pitch,
                             &color->ColorData, nullptr, 0, nullptr, dest, &source, 0, 0, 0, 0, 1, 1, 0, 0);
    } else {
        bool withAlpha = alpha != nullptr;
        int result = BaseImage_ConvertBlt(image->Pixels, base->Pitch, base->ColorFormat, color->GraphData,
                                          color->Pitch, &color->ColorData, withAlpha ? alpha->GraphData : nullptr,
                                          withAlpha ? alpha->Pitch : 0, withAlpha ? &alpha->ColorData : nullptr,
                                          dest, &source, 0, transparency, base->TransColor, 0, 0, 0, 0, 0);
        // A failed conversion leaves the palette, the key flag and both validity flags as they
        // were.
        if (result < 0) return;
        if (!withAlpha && base->UsePalette) base->PaletteCount = result + 1;
    }
    // The palette is read from the colour image, which must carry 256 entries whenever the target
    // is indexed.
    if (base->UsePalette) CopyPalette(base, color->ColorData);
    if (base->ColorType <= MEMIMG_COLOR_X8R8G8B8 && !base->UseAlpha) base->UseTransColor = transparency ? 1 : 0;
    // The pixels have changed, so the data derived from them is stale until it is rebuilt below.
    base->PremulValid = 0;
    base->SkipTableValid = 0;
    // The derived data is rebuilt only for a copy the size of the whole image, and only if a skip
    // table was allocated. After a partial copy both flags stay 0.
    if (width != image->Width || height != image->Height || base->ColorType > MEMIMG_COLOR_X8R8G8B8 ||
        base->SkipTable == nullptr) {
        return;
    }
    base->SkipTableValid = 1;
    if (base->UseAlpha && base->PremulBlock != nullptr) {
        base->PremulValid = 1;
        BuildPremultiplied(image);
    }
    BuildSkipTable(image);
}

// A null sourceRect copies the whole source view. The colour formats of the two images may differ,
// since both descriptors go to the conversion.
void MemImg_CopyRect(MEMIMG* destination, const MEMIMG* source, const RECT* sourceRect, int destX, int destY)
{
    RECT whole = {0, 0, source->Width, source->Height};
    POINT dest = {destX, destY};
    BaseImage_ConvertBlt(destination->Pixels, destination->Base->Pitch, destination->Base->ColorFormat,
                         source->Pixels, source->Base->Pitch, source->Base->ColorFormat, nullptr, 0, nullptr, dest,
                         sourceRect != nullptr ? sourceRect : &whole, 0, 0, 0, 0, 0, 0, 0, 0);
}

void MemImg_CopyToBaseImage(BASEIMAGE* destination, const MEMIMG* source, int sourceX, int sourceY, int width,
                            int height, int destX, int destY, uint32_t keyColor, int skipKey)
{
    const MEMIMG_SHARED* base = source->Base;
    // Only plain colour images can be written back; palette, alpha and single-channel images
    // return without touching the destination.
    if (base->ColorType > MEMIMG_COLOR_X8R8G8B8 || base->UsePalette || base->UseAlpha) return;
    RECT rect = {sourceX, sourceY, sourceX + width, sourceY + height};
    POINT dest = {destX, destY};
    BaseImage_ConvertBlt(destination->GraphData, destination->Pitch, &destination->ColorData, source->Pixels,
                         base->Pitch, base->ColorFormat, nullptr, 0, nullptr, dest, &rect, 0, 0, keyColor, 0, 0, 0,
                         skipKey, 0);
}

// The value is a raw pixel in the image's own format, not an RGB colour. The rectangle is clipped
// to the view, and an empty result draws nothing.
void MemImg_FillRectRaw(MEMIMG* image, const RECT* rect, uint32_t value)
{
    RECT area = {0, 0, image->Width, image->Height};
    RECT r = area;
    if (rect != nullptr) {
        r = *rect;
        Rect_Clip(&r, &area);
    }
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    int bytes = MemImg_PixelBytes(image);
    // FillBytes would treat any other size as single bytes, so those are turned away here.
    if (bytes != 1 && bytes != 2 && bytes != 4) return;
    size_t rowBytes = size_t(width) * size_t(bytes);
    // Whole rows of an image without padding are one run of bytes.
    if (image->Base->Pitch >= 0 && size_t(image->Base->Pitch) == rowBytes) {
        // The row size can equal the pitch only when the rectangle spans the full row, so no left
        // offset is added. 128 pixels of 2 bytes with a pitch of 256 are filled in one call for
        // all rows.
        FillBytes(RowOf(image, r.top), rowBytes * size_t(height), bytes, value);
        return;
    }
    for (int y = r.top; y < r.bottom; y++) FillBytes(RowOf(image, y) + intptr_t(r.left) * bytes, rowBytes, bytes, value);
}

// Loads into a temporary base image, creates a matching MEMIMG and converts into it. A file that
// cannot be read leaves image untouched; after that the record is wiped, so it must not still hold
// a base. The temporary is freed on both later paths.
int MemImg_LoadImageFile(const wchar_t* path, MEMIMG* image, uint32_t transColor, int colorType, int keepPalette)
{
    BASEIMAGE loaded;
    memset(&loaded, 0, sizeof(loaded));
    if (BaseImage_LoadColorAlphaW(path, nullptr, 0, 0, nullptr, 0, 0, &loaded, nullptr, 0, 0) < 0) return -1;
    if (colorType == -1) colorType = MemImgDrawState.DefaultColorType;
    int alphaFlag = loaded.ColorData.AlphaWidth != 0 ? 1 : 0;
    // Indexed pixels are kept only if the file has one byte per pixel and the caller asks for it;
    // otherwise they are converted to colorType.
    int paletteFlag = loaded.ColorData.PixelByte == 1 && keepPalette ? 1 : 0;
    uint32_t rawKey = 0;
    // The key has to be in the image's raw pixel format, because PixelClass compares it with
    // stored pixels. For an indexed image an RGB value would mean nothing as an index, so rawKey
    // stays 0 there.
    if (!paletteFlag) {
        const COLOR_FORMAT_DESC* format = MemImg_GetColorFormat(colorType, alphaFlag, paletteFlag);
        if (format != nullptr) {
            rawKey = BaseImage_PackColor(format, (transColor >> 16) & 0xFF, (transColor >> 8) & 0xFF,
                                         transColor & 0xFF, 255);
        }
    }
    memset(image, 0, sizeof(*image));
    if (MemImg_Create(image, loaded.Width, loaded.Height, -1, rawKey, colorType, paletteFlag, alphaFlag, 1,
                      nullptr) < 0) {
        BaseImage_FreeLoaded(&loaded);
        return -1;
    }
    // Passing the full size, after creating with extra buffers, is what gets the skip table and
    // any premultiplied copy built for colour images.
    MemImg_CopyFromBaseImage(&loaded, nullptr, image, 0, 0, loaded.Width, loaded.Height, 0, 0, 1);
    BaseImage_FreeLoaded(&loaded);
    return 0;
}

} // namespace Harvo

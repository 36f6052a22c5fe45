// Interim software images for the software path of graphs: reference-counted
// pixel bases with views, the three colour types graphs use, and the copy of a
// base-image pair into an image. Calls the base-image pixel helpers.
#include "HvGraphicsGraph.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

// Provides pixel images in main memory whose pixels sit in a shared, reference-counted base.
// MemImg_Create makes a base with one reference, MemImg_MakeSubImage adds views that point into
// the same pixels, and MemImg_Free drops one reference and releases the pixels with the last. Each
// base carries a colour format taken from a small table built on first use.
// MemImg_CopyFromBaseImage reads source pixels through the base-image helpers and packs them in
// that format.
struct MEMIMG_FORMATS {
    int Built;
    COLOR_FORMAT_DESC Formats[3][2];
};

MEMIMG_FORMATS MemImgFormats;

int PixelBytes(int colorType)
{
    // Must agree with the depths in BuildFormats: type 0 has 16 bits, type 1 has 32 and type 2 has
    // 8.
    return colorType == 0 ? 2 : colorType == 1 ? 4 : 1;
}

void BuildFormats()
{
    if (MemImgFormats.Built) return;
    for (int alpha = 0; alpha < 2; alpha++) {
        BaseImage_DescribeFromMasks(&MemImgFormats.Formats[0][alpha], 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0);
        // The only format with real alpha: the top byte is alpha in the second entry and unused in
        // the first. The other two types have equal entries, so the alpha flag can index the table
        // for any type.
        BaseImage_DescribeFromMasks(&MemImgFormats.Formats[1][alpha], 32, 0xFF0000, 0xFF00, 0xFF,
                                    alpha ? 0xFF000000 : 0, 0, 0, 0);
        BaseImage_DescribeFromMasks(&MemImgFormats.Formats[2][alpha], 8, 0xFF, 0, 0, 0, 0, 0, 0);
    }
    MemImgFormats.Built = 1;
}

void WritePixel(MEMIMG* image, int x, int y, uint32_t value)
{
    int bytes = PixelBytes(image->Base->ColorType);
    uint8_t* p = image->Pixels + static_cast<size_t>(y) * image->Base->Pitch + static_cast<size_t>(x) * bytes;
    // Writes the lowest byte first, so the 16-bit value 0xF800 is stored as 00 F8 whatever the
    // alignment of the pixel.
    for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

const COLOR_FORMAT_DESC* MemImg_GetColorFormat(int colorType, int alphaFlag, int)
{
    if (colorType < 0 || colorType > 2) return nullptr;
    BuildFormats();
    return &MemImgFormats.Formats[colorType][alphaFlag ? 1 : 0];
}

int MemImg_Create(MEMIMG* image, int width, int height, uint32_t transparentColor, int colorType, int paletteFlag,
                  int alphaFlag)
{
    // Overwrites the record without freeing it, so an image still in use must go through
    // MemImg_Free first. After any failure Valid is 0.
    memset(image, 0, sizeof(*image));
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000 || colorType < 0 || colorType > 2) return -1;
    // Rows are padded to 4 bytes: 3 pixels of type 0 take 6 bytes and get a pitch of 8.
    int pitch = (width * PixelBytes(colorType) + 3) / 4 * 4;
    MEMIMG_SHARED* base = static_cast<MEMIMG_SHARED*>(Memory_AllocZero(sizeof(MEMIMG_SHARED), HV_HERE));
    if (base == nullptr) return -1;
    base->Pixels = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(pitch) * height, HV_HERE));
    if (base->Pixels == nullptr) {
        Memory_Free(base);
        return -1;
    }
    base->RefCount = 1;
    base->Pitch = pitch;
    base->ColorType = colorType;
    base->AlphaFlag = alphaFlag;
    base->PaletteFlag = paletteFlag;
    base->TransparentColor = transparentColor;
    base->Format = *MemImg_GetColorFormat(colorType, alphaFlag, paletteFlag);
    image->Valid = 1;
    image->Width = width;
    image->Height = height;
    image->Pixels = base->Pixels;
    image->Base = base;
    return 0;
}

// A view in use is freed first, so the record must be zeroed or valid beforehand. The rectangle is
// not checked and has to lie inside the source.
void MemImg_MakeSubImage(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height)
{
    if (view->Valid) MemImg_Free(view);
    memset(view, 0, sizeof(*view));
    if (!source->Valid) return;
    MEMIMG_SHARED* base = source->Base;
    // The extra reference lets the view outlive its source, in whichever order the two are freed.
    base->RefCount++;
    view->Valid = 1;
    view->Width = width;
    view->Height = height;
    view->Pixels = source->Pixels + static_cast<size_t>(y) * base->Pitch +
                   static_cast<size_t>(x) * PixelBytes(base->ColorType);
    view->Base = base;
}

void MemImg_Free(MEMIMG* image)
{
    if (!image->Valid) return;
    MEMIMG_SHARED* base = image->Base;
    // Cleared through a saved base pointer, so a second free of the same record does nothing.
    memset(image, 0, sizeof(*image));
    if (--base->RefCount > 0) return;
    Memory_Free(base->Pixels);
    Memory_Free(base);
}

// Converts the rectangle pixel by pixel; the rectangle is clipped to the source images and the target.
int MemImg_CopyFromBaseImage(const BASEIMAGE* color, const BASEIMAGE* alpha, MEMIMG* image, int sourceX, int sourceY,
                             int width, int height, int destX, int destY, int colorKey)
{
    if (!image->Valid || color->GraphData == nullptr) return -1;
    const COLOR_FORMAT_DESC& format = image->Base->Format;
    uint32_t key = image->Base->TransparentColor;
    for (int y = 0; y < height; y++) {
        int sy = sourceY + y, dy = destY + y;
        if (sy < 0 || sy >= color->Height || dy < 0 || dy >= image->Height) continue;
        for (int x = 0; x < width; x++) {
            int sx = sourceX + x, dx = destX + x;
            if (sx < 0 || sx >= color->Width || dx < 0 || dx >= image->Width) continue;
            int r = 0, g = 0, b = 0, a = 255;
            if (BaseImage_GetPixelRGBA(const_cast<BASEIMAGE*>(color), sx, sy, &r, &g, &b, &a) < 0) continue;
            // A source without alpha bits counts as opaque, whatever the pixel helper returned.
            if (color->ColorData.AlphaWidth == 0) a = 255;
            if (alpha != nullptr && alpha->GraphData != nullptr && sx < alpha->Width && sy < alpha->Height) {
                // The blue channel of the alpha image becomes the alpha value; pixels beyond its
                // edge keep the alpha found so far.
                BaseImage_GetPixelRGBA(const_cast<BASEIMAGE*>(alpha), sx, sy, nullptr, nullptr, &a, nullptr);
            }
            uint32_t value = image->Base->ColorType == 2 ? static_cast<uint32_t>(b)
                                                          : BaseImage_PackColor(&format, r, g, b, a);
            // Alpha bits are set on both sides so that only colour decides the match. A match
            // keeps its colour but gets alpha 0, and formats without alpha skip the test.
            if (colorKey && format.AlphaWidth != 0 && (value | format.AlphaMask) == (key | format.AlphaMask)) {
                value &= ~format.AlphaMask;
            }
            WritePixel(image, dx, dy, value);
        }
    }
    return 0;
}

} // namespace Harvo

// Base images: rectangle copies (plain, blended, keyed), clearing, alpha-use
// and format comparisons, the expansion of block-compressed images and
// premultiplied alpha. No state of its own.
// Calls: HvBaseImage, HvBaseImageBc7, HvBaseImageConvert.
#include "HvBaseImage.h"
#include "HvMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Harvo {

namespace {

// Copies and blends turn block-compressed images into plain pixels, cut the rectangle down to what
// both images hold, then pass it to the format converter or blend it pixel by pixel. Expansion
// happens inside the image passed in, so even a source can come back with a new buffer, pitch and
// format. The offset functions walk the same chain of halved mipmap levels that the expansion uses
// to find each face. The premultiply pair runs one shared loop that first brings the image to
// exact A8R8G8B8. Failures return -1, while a rectangle that misses an image counts as success.
struct CLIP {
    int SourceX, SourceY, Width, Height, DestinationX, DestinationY;
};

// Clips a copy to both images; false when nothing is left.
bool ClipCopy(CLIP* c, const BASEIMAGE* source, const BASEIMAGE* destination)
{
    // In 64 bits: corners far out would otherwise wrap round into the images.
    int64_t sx = c->SourceX, sy = c->SourceY, w = c->Width, h = c->Height, dx = c->DestinationX, dy = c->DestinationY;
    // A negative corner moves the opposite corner by the same amount, so pixels keep their
    // pairing: source x -3, width 10, destination x 5 become 0, 7 and 8. The source goes first
    // because the destination steps can only raise sx and sy, so neither turns negative again.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    // The corners are not negative from here on, so only the far edges need trimming. A corner
    // beyond an edge makes the size negative, which the test below treats as nothing left.
    if (dx + w > destination->Width) w = destination->Width - dx;
    if (dy + h > destination->Height) h = destination->Height - dy;
    if (sx + w > source->Width) w = source->Width - sx;
    if (sy + h > source->Height) h = source->Height - sy;
    if (w <= 0 || h <= 0) return false;
    *c = CLIP{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w),
              static_cast<int>(h), static_cast<int>(dx), static_cast<int>(dy)};
    return true;
}

// Must run before any pixel address is worked out, since it replaces GraphData and Pitch. The old
// buffers are freed, and a source that was expanded stays so when the destination then fails.
// Kinds 6 and 7 are refused here.
int ExpandBoth(BASEIMAGE* source, BASEIMAGE* destination)
{
    if (BaseImage_ExpandBlockCompressed(source, 1) != 0) return -1;
    return BaseImage_ExpandBlockCompressed(destination, 1);
}

int ConvertClipped(const CLIP& c, BASEIMAGE* source, BASEIMAGE* destination, int keyed, uint32_t key)
{
    // Right and bottom are exclusive: source x 8 with width 4 gives 8 and 12. The clip must
    // already have passed ClipCopy, as nothing is checked here.
    RECT rect = {c.SourceX, c.SourceY, c.SourceX + c.Width, c.SourceY + c.Height};
    POINT point = {c.DestinationX, c.DestinationY};
    BaseImage_ConvertBlt(destination->GraphData, destination->Pitch, &destination->ColorData, source->GraphData,
                         source->Pitch, &source->ColorData, nullptr, 0, nullptr, point, &rect, 0, 0, key, 0, 0, 0,
                         keyed, 1);
    return 0;
}

int IsXRGB8(const COLOR_FORMAT_DESC& f)
{
    return f.PixelByte == 4 && f.ChannelNum == 0 && f.RedMask == 0xFF0000u && f.GreenMask == 0xFF00u &&
           f.BlueMask == 0xFFu && f.AlphaMask == 0;
}

int IsARGB8(const COLOR_FORMAT_DESC& f)
{
    return f.PixelByte == 4 && f.ChannelNum == 0 && f.RedMask == 0xFF0000u && f.GreenMask == 0xFF00u &&
           f.BlueMask == 0xFFu && f.AlphaMask == 0xFF000000u;
}

// k runs from 0 to 256, and 256 reproduces the source exactly. With d 100, s 200 and k 128 the
// result is 150. The difference is taken as a signed int because the source may be darker than the
// destination.
void BlendChannels(uint8_t* d, const uint8_t* s, uint32_t k, uint32_t alpha)
{
    for (int i = 0; i < 3; i++) d[i] = static_cast<uint8_t>(d[i] + ((s[i] - d[i]) * static_cast<int>(k) >> 8));
    d[3] = static_cast<uint8_t>(alpha);
}

// Blends one pixel of a 4-byte source with weight a (1-255) onto d.
void BlendWeighted(uint8_t* d, const uint8_t* s, uint32_t a)
{
    // The new alpha is never below a and never above 255, which keeps k within 256. Over a fully
    // transparent pixel alpha equals a, so k is 256 and the source colour is taken whole. A weight
    // of 0 there would divide by zero, hence the lower bound of 1.
    uint32_t alpha = ((256 - d[3]) * a >> 8) + d[3];
    uint32_t k = a * 256 / alpha;
    BlendChannels(d, s, k, alpha);
}

// Scales so that the largest input reaches 255, which a plain shift would miss: 31 gives 255 and
// 16 gives 131, rounded down.
uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>(v * 255 / 31); }
uint8_t Expand6(uint32_t v) { return static_cast<uint8_t>(v * 255 / 63); }

// Channels are 32 bits wide so that the palette sums and the products with 255 in DecodeBlock do
// not overflow.
struct RGBA {
    uint32_t R, G, B, A;
};

RGBA ColourFrom565(uint16_t c)
{
    return RGBA{Expand5(c >> 11), Expand6((c >> 5) & 63), Expand5(c & 31), 255};
}

// Decodes one 4 x 4 block into the output at (x, y) of a face.
} // namespace

// Reads 8 bytes, two end values and sixteen 3-bit indices, and writes 16 values row by row.
// DecodeBlock uses it for kinds 4 and 5.
void BaseImage_DecodeAlphaBlock(const uint8_t* block, uint8_t* values)
{
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    // The order of the end values selects the palette. With 255 and 3 there are six steps between
    // them, the first being (6 * 255 + 3) / 7 = 219. Equal or rising values give four steps plus
    // fixed 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; i++) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i <= 4; i++) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    for (int i = 0; i < 16; i++) {
        // Each group of three bytes holds eight indices, lowest bits first. Value 9 is therefore
        // in bits 3 to 5 of the group that starts at byte 5.
        const uint8_t* group = block + (i < 8 ? 2 : 5);
        uint32_t bits = static_cast<uint32_t>(group[0]) | static_cast<uint32_t>(group[1]) << 8 |
                        static_cast<uint32_t>(group[2]) << 16;
        values[i] = static_cast<uint8_t>(palette[(bits >> (3 * (i & 7))) & 7]);
    }
}

namespace {

// Writes all 16 pixels whatever the image size, so out must have room for a whole block at the
// given pitch, which is in bytes. Kind 1 blocks are 8 bytes of colour; the others carry 8 bytes of
// alpha first.
void DecodeBlock(const uint8_t* block, int kind, uint8_t* out, int pitch)
{
    const uint8_t* colour = kind == 1 ? block : block + 8;
    uint16_t c0 = static_cast<uint16_t>(colour[0] | colour[1] << 8);
    uint16_t c1 = static_cast<uint16_t>(colour[2] | colour[3] << 8);
    uint32_t indices = static_cast<uint32_t>(colour[4]) | static_cast<uint32_t>(colour[5]) << 8 |
                       static_cast<uint32_t>(colour[6]) << 16 | static_cast<uint32_t>(colour[7]) << 24;
    RGBA p[4];
    p[0] = ColourFrom565(c0);
    p[1] = ColourFrom565(c1);
    // The raw 16-bit values are compared, not the expanded colours. Only kind 1 can switch to the
    // palette with a midpoint and a transparent entry; the other kinds have their own alpha and
    // always get two colours at the thirds.
    if (kind != 1 || c0 > c1) {
        p[2] = RGBA{(2 * p[0].R + p[1].R) / 3, (2 * p[0].G + p[1].G) / 3, (2 * p[0].B + p[1].B) / 3, 255};
        p[3] = RGBA{(p[0].R + 2 * p[1].R) / 3, (p[0].G + 2 * p[1].G) / 3, (p[0].B + 2 * p[1].B) / 3, 255};
    } else {
        p[2] = RGBA{(p[0].R + p[1].R) / 2, (p[0].G + p[1].G) / 2, (p[0].B + p[1].B) / 2, 255};
        p[3] = p[2];
        p[3].A = 0;
    }
    uint8_t alphas[16] = {};
    if (kind == 4 || kind == 5) BaseImage_DecodeAlphaBlock(block, alphas);
    for (int i = 0; i < 16; i++) {
        RGBA c = p[(indices >> (2 * i)) & 3];
        if (kind == 2 || kind == 3) {
            const uint8_t* word = block + (i < 8 ? 0 : 4);
            uint32_t bits = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                            static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
            // Multiplying by 17 spreads 4 bits over the full range: 15 becomes 255 and 8 becomes
            // 136.
            c.A = ((bits >> (4 * (i & 7))) & 15) * 17;
        } else if (kind == 4 || kind == 5) {
            c.A = alphas[i];
        }
        if (kind == 2) {
            // Kinds 2 and 4 hold colours already multiplied by alpha, and dividing undoes that: 64
            // at alpha 136 becomes 120. Zero alpha has to be kept away from the division.
            if (c.A == 0) {
                c.R = c.G = c.B = 0;
            } else {
                c.R = (c.R * 255 / c.A) & 0xFF;
                c.G = (c.G * 255 / c.A) & 0xFF;
                c.B = (c.B * 255 / c.A) & 0xFF;
            }
        } else if (kind == 4 && c.A != 0) {
            // Colour and alpha are compressed separately, so a colour can exceed its alpha; the
            // cap keeps the quotient within a byte.
            c.R = std::min<uint32_t>(255, c.R * 255 / c.A);
            c.G = std::min<uint32_t>(255, c.G * 255 / c.A);
            c.B = std::min<uint32_t>(255, c.B * 255 / c.A);
        }
        // Pixel i lies in row i / 4 and column i % 4. The bytes go out as blue, green, red, alpha,
        // which is A8R8G8B8 in little-endian memory.
        uint8_t* q = out + (i / 4) * pitch + (i % 4) * 4;
        q[0] = static_cast<uint8_t>(c.B);
        q[1] = static_cast<uint8_t>(c.G);
        q[2] = static_cast<uint8_t>(c.R);
        q[3] = static_cast<uint8_t>(c.A);
    }
}

// Converts the image in place to exactly A8R8G8B8; 0 or -1 with the image unchanged.
int MakeExactARGB8(BASEIMAGE* image)
{
    if (BaseImage_IsExactARGB8(&image->ColorData)) return 0;
    // This copy holds the old pixel pointer while the new image is built, so the caller's
    // structure is overwritten only after creation has succeeded. Pointers into the old pixels are
    // invalid afterwards.
    BASEIMAGE old = *image;
    BASEIMAGE fresh;
    memset(&fresh, 0, sizeof(fresh));
    if (BaseImage_CreateARGB8(old.Width, old.Height, &fresh) != 0) {
        BaseImage_Free(&fresh);
        return -1;
    }
    BaseImage_CopyTo(0, 0, &old, &fresh);
    BaseImage_Free(&old);
    *image = fresh;
    return 0;
}

// Applies op(colour, alpha) to the three colour bytes of each pixel and leaves alpha alone. An
// image without alpha returns 0 before any conversion, so callers cannot count on A8R8G8B8
// afterwards. Expansion comes before the exact-format step, which works on plain pixels.
template <typename Op>
int MapColourChannels(BASEIMAGE* image, Op op)
{
    if (image->ColorData.AlphaWidth == 0) return 0;
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (MakeExactARGB8(image) != 0) return -1;
    for (int y = 0; y < image->Height; y++) {
        uint8_t* p = static_cast<uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(y) * image->Pitch;
        for (int x = 0; x < image->Width; x++, p += 4) {
            for (int i = 0; i < 3; i++) p[i] = op(p[i], p[3]);
        }
    }
    return 0;
}

} // namespace

int BaseImage_CopyRectTo(int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                         BASEIMAGE* source, BASEIMAGE* destination)
{
    if (ExpandBoth(source, destination) != 0) return -1;
    CLIP c = {sourceX, sourceY, width, height, destinationX, destinationY};
    // An empty overlap is success, not an error, though both images may already have been
    // expanded.
    if (!ClipCopy(&c, source, destination)) return 0;
    return ConvertClipped(c, source, destination, 0, 0);
}

int BaseImage_CopyTo(int destinationX, int destinationY, BASEIMAGE* source, BASEIMAGE* destination)
{
    return BaseImage_CopyRectTo(0, 0, source->Width, source->Height, destinationX, destinationY, source, destination);
}

void CopyBaseImage(int x, int y, BASEIMAGE* source, BASEIMAGE* destination)
{
    // The result is dropped; a caller that must know about failure needs BaseImage_CopyTo.
    BaseImage_CopyTo(x, y, source, destination);
}

int BaseImage_BlendRectTo(int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                          BASEIMAGE* source, BASEIMAGE* destination, int opacity)
{
    if (ExpandBoth(source, destination) != 0) return -1;
    // The blend writes destination bytes directly, so any other layout is refused. This is tested
    // before the opacity, so even opacity 0 returns -1 for a wrong destination.
    if (!IsARGB8(destination->ColorData)) return -1;
    opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    if (opacity == 0) return 0;
    BASEIMAGE temporary;
    memset(&temporary, 0, sizeof(temporary));
    BASEIMAGE* from = source;
    // Sources of another pixel size are converted whole into a temporary, with the same dimensions
    // so that the source coordinates still apply. The presence of alpha decides whether the loop
    // will weigh pixels one by one or treat them all as opaque.
    if (source->ColorData.PixelByte != 4) {
        int made = source->ColorData.AlphaWidth != 0 ? BaseImage_CreateARGB8(source->Width, source->Height, &temporary)
                                                     : BaseImage_CreateXRGB8(source->Width, source->Height, &temporary);
        if (made != 0) {
            BaseImage_Free(&temporary);
            return -1;
        }
        BaseImage_CopyTo(0, 0, source, &temporary);
        from = &temporary;
    }
    CLIP c = {sourceX, sourceY, width, height, destinationX, destinationY};
    int argb = IsARGB8(from->ColorData);
    int xrgb = IsXRGB8(from->ColorData);
    // The clip is taken against the image actually read. The loop works on raw bytes, so only the
    // two known 4-byte layouts may enter it.
    if (ClipCopy(&c, from, destination) && (argb || xrgb)) {
        for (int y = 0; y < c.Height; y++) {
            const uint8_t* s = static_cast<const uint8_t*>(from->GraphData) +
                               static_cast<ptrdiff_t>(c.SourceY + y) * from->Pitch + c.SourceX * 4;
            uint8_t* d = static_cast<uint8_t*>(destination->GraphData) +
                         static_cast<ptrdiff_t>(c.DestinationY + y) * destination->Pitch + c.DestinationX * 4;
            for (int x = 0; x < c.Width; x++, s += 4, d += 4) {
                // The fourth byte of such a source is not alpha, so it is not copied; 255 is
                // written in its place.
                if (xrgb && opacity == 255) {
                    memcpy(d, s, 3);
                    d[3] = 255;
                } else if (xrgb) {
                    BlendWeighted(d, s, static_cast<uint32_t>(opacity));
                } else if (opacity == 255 && s[3] == 255) {
                    memcpy(d, s, 4);
                } else {
                    // Full opacity bypasses the product, because 255 * 255 >> 8 would give 254 and
                    // lose a step. Opacity 128 on alpha 255 gives 127. Small products can reach 0,
                    // as 1 * 255 >> 8 does, and BlendWeighted must not receive that.
                    uint32_t a = opacity == 255 ? s[3] : static_cast<uint32_t>(opacity) * s[3] >> 8;
                    if (a != 0) BlendWeighted(d, s, a);
                }
            }
        }
    }
    BaseImage_Free(&temporary);
    return 0;
}

int BaseImage_CopyRectKeyedTo(int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                              BASEIMAGE* source, BASEIMAGE* destination, int red, int green, int blue, int alpha)
{
    if (ExpandBoth(source, destination) != 0) return -1;
    // Clamping keeps each channel within its own 8 bits of the key; an unclamped red of 300 would
    // spill into alpha. Alpha 300, red 255, green 0 and blue -5 give 0xFFFF0000.
    auto clamp = [](int v) -> uint32_t { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    uint32_t key = clamp(alpha) << 24 | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
    CLIP c = {sourceX, sourceY, width, height, destinationX, destinationY};
    if (!ClipCopy(&c, source, destination)) return 0;
    return ConvertClipped(c, source, destination, 1, key);
}

int BaseImage_ZeroRect(BASEIMAGE* image, int x, int y, int width, int height)
{
    // A rectangle with no size, or starting past the right or bottom edge, is an error. One lying
    // wholly to the left or above is not: x -10 with width 5 ends at -5 and returns 0 further
    // down.
    if (x >= image->Width || width <= 0 || y >= image->Height || height <= 0) return -1;
    int64_t left = x, top = y, right = static_cast<int64_t>(x) + width, bottom = static_cast<int64_t>(y) + height;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > image->Width) right = image->Width;
    if (bottom > image->Height) bottom = image->Height;
    if (right <= left || bottom <= top) return 0;
    int bytes = image->ColorData.PixelByte;
    for (int64_t row = top; row < bottom; row++) {
        uint8_t* p = static_cast<uint8_t*>(image->GraphData) + row * image->Pitch + left * bytes;
        // Clears bytes, not a colour: in a palette image the pixels become index 0, whatever
        // colour that entry has. Working row by row leaves the padding between rows untouched.
        memset(p, 0, static_cast<size_t>((right - left) * bytes));
    }
    return 0;
}

// Returns -1 for a non-zero FormatKind, 0 without an alpha channel, 1 when no pixel is seen to be
// less than opaque, 2 when alpha is only zero or full, and 3 once a partial value turns up. An
// image with no pixels gives 1.
int BaseImage_CheckAlphaUse(const BASEIMAGE* image)
{
    const COLOR_FORMAT_DESC& f = image->ColorData;
    if (f.FormatKind != 0) return -1;
    if (f.AlphaWidth == 0) return 0;
    int bytes = f.PixelByte;
    if (bytes < 1 || bytes > 4) return 1;
    // Full alpha depends on the channel width: a mask of 0xF000 shifted by 12 gives 15. Palette
    // entries always carry 8 bits of alpha in their top byte.
    uint32_t full = bytes == 1 ? 255 : f.AlphaMask >> f.AlphaShift;
    int answer = 1;
    for (int y = 0; y < image->Height; y++) {
        const uint8_t* p = static_cast<const uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(y) * image->Pitch;
        for (int x = 0; x < image->Width; x++, p += bytes) {
            uint32_t alpha;
            if (bytes == 1) {
                alpha = f.Palette[p[0]] >> 24;
            } else {
                uint32_t v = 0;
                for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
                alpha = (v & f.AlphaMask) >> f.AlphaShift;
            }
            if (alpha == full) continue;
            // A partial value settles the answer at once, whereas a zero must let the scan go on,
            // since a later pixel may still be partial.
            if (alpha != 0) return 3;
            answer = 2;
        }
    }
    return answer;
}

int BaseImage_CompareFormats(const COLOR_FORMAT_DESC* a, const COLOR_FORMAT_DESC* b)
{
    if (a->FormatKind != b->FormatKind) return 0;
    // As soon as either format has a channel count, the masks are ignored and channel count, depth
    // and float type decide. Palette contents are not compared in either case.
    if (a->ChannelNum != 0 || b->ChannelNum != 0) {
        return a->ChannelNum == b->ChannelNum && a->ChannelBitDepth == b->ChannelBitDepth &&
               a->FloatTypeFlag == b->FloatTypeFlag;
    }
    return a->ColorBitDepth == b->ColorBitDepth && a->RedMask == b->RedMask && a->GreenMask == b->GreenMask &&
           a->BlueMask == b->BlueMask && a->AlphaMask == b->AlphaMask;
}

int BaseImage_BlockBytes(int kind)
{
    return kind == 1 ? 8 : 16;
}

int64_t BaseImage_BlockLevelSize(int kind, int width, int height)
{
    // Partly filled blocks count whole: 9 x 4 pixels of kind 1 take 3 * 1 blocks, 24 bytes. The
    // 64-bit arithmetic keeps large images from overflowing.
    return (static_cast<int64_t>(width) + 3) / 4 * ((static_cast<int64_t>(height) + 3) / 4) * BaseImage_BlockBytes(kind);
}

// Skips whole faces, each with all its levels, then the larger levels of the wanted face. For a 9
// x 9 image of kind 1, level 1 of face 0 starts at byte 72 and measures 4 x 4. The level is not
// checked against MipMapCount; width and height may be null.
int64_t BaseImage_BlockLevelOffset(const BASEIMAGE* image, int face, int level, int* width, int* height)
{
    const int kind = image->ColorData.FormatKind;
    int w = image->Width, h = image->Height;
    int64_t at = face * BaseImage_BlockFaceSize(image);
    for (int l = 0; l < level; l++) {
        at += BaseImage_BlockLevelSize(kind, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return at;
}

// Each level is stored from its own size, as a file lays it out: a 9-pixel level is followed by one of 4
// pixels (one block), not by half of 9 rounded up to whole blocks (6 pixels, two blocks).
int64_t BaseImage_BlockFaceSize(const BASEIMAGE* image)
{
    const int kind = image->ColorData.FormatKind;
    int64_t total = 0;
    int w = image->Width, h = image->Height;
    // A count of 0 or 1 both mean a single level. The halving below must stay in step with
    // BaseImage_BlockLevelOffset, or faces after the first would be looked up in the wrong place.
    const int levels = image->MipMapCount > 1 ? image->MipMapCount : 1;
    for (int level = 0; level < levels; level++) {
        total += BaseImage_BlockLevelSize(kind, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

namespace {

// Kinds 1 to 5, and with withBc7 also 6 and 7, into A8R8G8B8 pixels.
int ExpandBlocks(BASEIMAGE* image, int freeOldPixels, bool withBc7)
{
    int kind = image->ColorData.FormatKind;
    if (kind == 0) return 0;
    if (kind < 1 || kind > (withBc7 ? 7 : 5) || image->Width <= 0 || image->Height <= 0) return -1;
    int faces = image->GraphDataCount != 0 ? 6 : 1;
    int64_t blocksX = (static_cast<int64_t>(image->Width) + 3) / 4;
    int64_t blocksY = (static_cast<int64_t>(image->Height) + 3) / 4;
    // Rows are padded to whole blocks because the decoders write 4 x 4 pixels each time. A 9 x 9
    // image gets a pitch of 48 bytes and 12 rows, 576 bytes a face, so the next face starts after
    // the padded rows, not after Height rows.
    int64_t pitch = blocksX * 16;
    if (pitch > INT32_MAX) return -1;
    int64_t faceBytes = pitch * blocksY * 4;
    uint8_t* pixels = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(faceBytes * faces), HV_HERE));
    if (pixels == nullptr) return -1;
    int blockBytes = BaseImage_BlockBytes(kind);
    int64_t faceSize = BaseImage_BlockFaceSize(image);
    const uint8_t* blocks = static_cast<const uint8_t*>(image->GraphData);
    for (int f = 0; f < faces; f++) {
        // The step covers the stored mipmaps too, although only the largest level of each face is
        // decoded.
        const uint8_t* face = blocks + f * faceSize;
        for (int64_t by = 0; by < blocksY; by++) {
            for (int64_t bx = 0; bx < blocksX; bx++) {
                uint8_t* out = pixels + f * faceBytes + by * 4 * pitch + bx * 16;
                const uint8_t* block = face + (by * blocksX + bx) * blockBytes;
                if (kind >= 6) {
                    BaseImage_DecodeBc7Block(block, out, static_cast<int>(pitch));
                } else {
                    DecodeBlock(block, kind, out, static_cast<int>(pitch));
                }
            }
        }
    }
    // Nothing in the image changes before this point, so every failure leaves it intact. A caller
    // passing 0 must have kept the old pointer itself, because GraphData is replaced next.
    if (freeOldPixels && image->GraphData != nullptr) Memory_Free(image->GraphData);
    image->GraphData = pixels;
    BaseImage_DescribeARGB8(&image->ColorData);
    image->Pitch = static_cast<int>(pitch);
    // The smaller levels were not carried over, so the old count would describe data that the new
    // buffer does not hold.
    image->MipMapCount = 0;
    return 0;
}

} // namespace

int BaseImage_ExpandBlockCompressed(BASEIMAGE* image, int freeOldPixels)
{
    return ExpandBlocks(image, freeOldPixels, false);
}

int BaseImage_ExpandBlockCompressedWithBc7(BASEIMAGE* image, int freeOldPixels)
{
    return ExpandBlocks(image, freeOldPixels, true);
}

int BaseImage_PremultiplyAlpha(BASEIMAGE* image)
{
    // The table is indexed by colour first and alpha second; swapping them would matter most in
    // the divide table used by the reverse function.
    return MapColourChannels(image, [](uint8_t c, uint8_t a) { return ALPHA_MULTIPLY_TABLE[c][a]; });
}

int BaseImage_UnpremultiplyAlpha(BASEIMAGE* image)
{
    return MapColourChannels(image, [](uint8_t c, uint8_t a) { return ALPHA_DIVIDE_TABLE[c][a]; });
}

} // namespace Harvo
